#pragma once
// Whether Qt's media service can work on this system at all. Qt's GStreamer
// backend builds every player from a fixed set of GStreamer elements and
// crashes in the player's constructor when one of them is missing, so they
// are looked for before the first player is made.

#include <QString>

#include <optional>

// Nothing when the service can work; otherwise the text for the user: what
// is missing and the Debian package that brings it. Decided once per run,
// on the first call; the plugins GStreamer found then are the ones it uses.
std::optional<QString> mediaFrameworkFault();
