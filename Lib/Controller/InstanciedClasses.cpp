/*
 * Builds each shared object in a function-local static, so even concurrent first calls create it
 * once and share it.
 */
#include "Lib/Controller/InstanciedClasses.h"

#include "Lib/Controller/DAO/Connection/Pool.h"
#include "Lib/Model/Config.h"

#include <memory>

TConfig& Config() {
    static const std::unique_ptr<TConfig> config = std::make_unique<TConfig>();
    return *config;
}

TPoolConnection& PoolConnection() {
    static const std::unique_ptr<TPoolConnection> pool = std::make_unique<TPoolConnection>();
    return *pool;
}
