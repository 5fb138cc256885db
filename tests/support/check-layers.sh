#!/usr/bin/env bash
# The layers include one way only: engine includes nothing of game/ or sdk/, sdk nothing of game/,
# and the note and audio-note libraries nothing of the engine but its log. Prints each offending include.
set -uo pipefail
cd "${1:-$(dirname "$0")/../..}"
status=0
offend() { echo "layers: $1"; status=1; }
while IFS= read -r line; do offend "engine must not include game/ or sdk/: $line"; done < <(
  grep -rnE '#include[[:space:]]+"(game|sdk|app)/' engine --include='*.h' --include='*.cpp')
if [ -d sdk ]; then
  while IFS= read -r line; do offend "sdk must not include game/ or app/: $line"; done < <(
    grep -rnE '#include[[:space:]]+"(game|app)/' sdk --include='*.h' --include='*.cpp')
fi
while IFS= read -r line; do offend "game/notes may include only engine/core/Log.h of the engine: $line"; done < <(
  grep -rnE '#include[[:space:]]+"(engine|sdk|app)/' game/notes --include='*.h' --include='*.cpp' |
    grep -v '"engine/core/Log.h"')
while IFS= read -r line; do offend "game/notes must not include the rest of the game: $line"; done < <(
  grep -rnE '#include[[:space:]]+"game/' game/notes --include='*.h' --include='*.cpp' | grep -v '"game/notes/')
while IFS= read -r line; do offend "game/audionotes may include only engine/core/Log.h of the engine: $line"; done < <(
  grep -rnE '#include[[:space:]]+"(engine|sdk|app)/' game/audionotes --include='*.h' --include='*.cpp' |
    grep -v '"engine/core/Log.h"')
while IFS= read -r line; do offend "game/audionotes may include only itself and game/notes of the game: $line"; done < <(
  grep -rnE '#include[[:space:]]+"game/' game/audionotes --include='*.h' --include='*.cpp' |
    grep -vE '"game/(notes|audionotes)/')
[ $status -eq 0 ] && echo "layers: ok"
exit $status
