/*
 * Expands a cell's packed flags and colours into CellAttributes.
 */
#include "emulation/ScreenCell.h"

namespace vantile {

CellAttributes ScreenCell::attributes() const
{
    // Flags stay unshifted: Packed keeps them at the glyph word's bit positions.
    return CellAttributes::unpack(CellAttributes::Packed{flags(), m_foreground, m_background});
}

} // namespace vantile
