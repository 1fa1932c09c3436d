#include "state.h"

namespace dwgdb {

State& GetState() {
    static State state;
    return state;
}

} // namespace dwgdb
