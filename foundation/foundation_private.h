// The start-up and finish steps of the foundation's modules. foundation.cpp runs them in its own
// two tables; a module that lands adds its pair here and its rows there.
#pragma once

bool ZRValueInitialize();
void ZRValueFinalize();
bool ZRStringInitialize();
void ZRStringFinalize();
bool ZRErrorInitialize();
void ZRErrorFinalize();
bool ZRTypeInfoInitialize();
void ZRTypeInfoFinalize();
bool ZRStreamInitialize();
void ZRStreamFinalize();
bool ZRUnicodeInitialize();
void ZRUnicodeFinalize();
bool ZRLocaleInitialize();
void ZRLocaleFinalize();
bool ZRSetInitialize();
void ZRSetFinalize();
bool ZRNameInitialize();
void ZRNameFinalize();
bool ZRNumberInitialize();
void ZRNumberFinalize();
bool ZRArrayInitialize();
void ZRArrayFinalize();
bool ZRListInitialize();
void ZRListFinalize();
bool ZRProperListInitialize();
void ZRProperListFinalize();
bool ZRForeignInitialize();
void ZRForeignFinalize();
bool ZRDataInitialize();
void ZRDataFinalize();
// Records and handlers keep no state: their steps only register the kind, and they have no
// finish steps.
bool ZRRecordInitialize();
bool ZRHandlerInitialize();
bool ZRJavaInitialize();
void ZRJavaFinalize();
bool ZRObjcInitialize();
void ZRObjcFinalize();
