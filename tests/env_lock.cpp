#include "env_lock.hpp"

namespace vc_suite {

PoisonableMutex ENV_LOCK;

}  // namespace vc_suite
