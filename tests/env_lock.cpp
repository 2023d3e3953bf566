#include "env_lock.hpp"

namespace version_changelog {

PoisonableMutex ENV_LOCK;

}  // namespace version_changelog
