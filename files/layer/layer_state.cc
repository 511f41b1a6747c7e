#include "files/layer/layer_state.h"

namespace tarvek::dos {

LayerState layerState;

}  // namespace tarvek::dos
