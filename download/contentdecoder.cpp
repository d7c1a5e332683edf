/*
 * Defines the out-of-line virtual destructor of the abstract content decoder interface.
 */
#include "download/contentdecoder.h"

namespace QtDownloader {

ContentDecoder::~ContentDecoder() = default;

} // namespace QtDownloader
