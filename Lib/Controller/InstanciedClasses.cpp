#include "Lib/Controller/InstanciedClasses.h"

#include "Lib/Model/Config.h"

#include <memory>

TConfig& Config() {
    static const std::unique_ptr<TConfig> config = std::make_unique<TConfig>();
    return *config;
}
