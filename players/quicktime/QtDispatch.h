// Entry points of the image decompressor and the image compressor.
#ifndef ZEPHLANE_QT_DISPATCH_H
#define ZEPHLANE_QT_DISPATCH_H

#include "host/QtHost.h"

extern "C" {
ComponentResult QTAPI QtZephlaneDecoderComponentDispatch(ComponentParameters* params, Handle storage);
ComponentResult QTAPI QtZephlaneEncoderComponentDispatch(ComponentParameters* params, Handle storage);
}

#endif
