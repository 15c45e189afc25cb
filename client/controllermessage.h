#pragma once
// The one word that the viewer and the updater leave for the controller in
// the first four bytes of its message segment.

enum ControllerMessage { MessageNothing = 0, MessageStartUpdate = 1, MessageRunExe = 2 };

// Only the first word is used; the rest stays zero.
constexpr int ControllerSegmentSize = 100;
