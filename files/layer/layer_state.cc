/*
 * Defines the layer's one state object and its reset.
 */
#include "files/layer/layer_state.h"

#include <unistd.h>

#include "files/layer/dos.h"

namespace tarvek::dos {

LayerState layerState;

void ResetLayer() {
  CloseAll();
  // Slots do not close fd themselves, so the assignment below would leak it.
  for (ResolvedDirectory& slot : layerState.resolvedDirectories.slots) {
    if (slot.fd >= 0) ::close(slot.fd);
  }
  layerState = LayerState{};
}

}  // namespace tarvek::dos
