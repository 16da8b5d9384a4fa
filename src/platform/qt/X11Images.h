#pragma once

namespace vantile {

// Qt's X11 backing store hands its pictures to the X server in shared memory,
// and before repainting any part of a picture it handed over since, waits
// for the server to answer a round trip, so as not to draw into memory the
// server may still read. Typing repaints the same row key after key: each
// echo waited that round trip, and the longer the busier the server. Sent
// over the connection instead, a picture is the server's copy at once, and
// the few rows an echo or a frame of output repaints cost less to copy than
// the wait. Called before the application object exists; VANTILE_X11_SHM=1
// keeps Qt's shared memory, and a QT_XCB_NO_MITSHM already set stands.
void sendX11ImagesOverTheConnection();

} // namespace vantile
