/*
 * Asks the factory for a print system with a null argument and splits it, the engine into a new
 * bridge on the given runtime, the spooler beside it.
 */
#include "artwork/sizing_engine.hpp"

#include <utility>

namespace artwork {

SizingEngine sizing_engine(std::shared_ptr<platform::AsyncRuntime> runtime,
                           const app::PrintSystemFactory& print_system) {
    app::PrintSystem system = print_system(nullptr);
    native::Bridge bridge{std::move(runtime), std::move(system.engine)};
    return SizingEngine{std::move(bridge), std::move(system.spooler)};
}

}  // namespace artwork
