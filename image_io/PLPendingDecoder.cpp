/*
 * Raises the stored message as an unsupported-format error from both read calls.
 */
#include "PLPendingDecoder.h"

#include "PLErrorCodes.h"

PLBmpInfo PLPendingDecoder::ReadHeader(PLDataSource&) {
    raiseError(PL_ERR_FORMAT_NOT_SUPPORTED, m_Message);
}

void PLPendingDecoder::GetImage(PLBmp&) { raiseError(PL_ERR_FORMAT_NOT_SUPPORTED, m_Message); }
