// The vocabularies of enumerated and set properties: for each, the descriptor name and its words
// with their stored values (bit numbers for sets), in the order formatting picks the first word
// of a value. Property rows point at these descriptors; they are constant data from the start.
#pragma once
#include "objects/property_table.h"

// `textalign` of the dispatcher, objects and fields (including the field's per-paragraph form).
extern const ZRPropertyEnumDescriptor kZRVocabularyTextAlign;
// `ink` of objects.
extern const ZRPropertyEnumDescriptor kZRVocabularyInkNames;
// `encoding` of objects and fields.
extern const ZRPropertyEnumDescriptor kZRVocabularyEncoding;
// `liststyle` of fields.
extern const ZRPropertyEnumDescriptor kZRVocabularyListStyle;
// `theme` of objects.
extern const ZRPropertyEnumDescriptor kZRVocabularyTheme;
// `themeclass` of objects.
extern const ZRPropertyEnumDescriptor kZRVocabularyControlType;
// `scriptstatus` of objects.
extern const ZRPropertyEnumDescriptor kZRVocabularyScriptStatus;
// `style` of stacks.
extern const ZRPropertyEnumDescriptor kZRVocabularyStackStyle;
// `charset` of stacks.
extern const ZRPropertyEnumDescriptor kZRVocabularyCharset;
// `compositortype` of stacks.
extern const ZRPropertyEnumDescriptor kZRVocabularyCompositorType;
// `fullscreenmode` of stacks.
extern const ZRPropertyEnumDescriptor kZRVocabularyStackFullscreenMode;
// `style` of buttons.
extern const ZRPropertyEnumDescriptor kZRVocabularyButtonStyle;
// `menumode` of buttons.
extern const ZRPropertyEnumDescriptor kZRVocabularyButtonMenuMode;
// `acceleratormodifiers` of buttons.
extern const ZRPropertyEnumDescriptor kZRVocabularyAcceleratorModifiers;
// `icongravity` of buttons.
extern const ZRPropertyEnumDescriptor kZRVocabularyButtonGravity;
// Global `lookandfeel`.
extern const ZRPropertyEnumDescriptor kZRVocabularyLookAndFeel;
// Global `paintcompression`.
extern const ZRPropertyEnumDescriptor kZRVocabularyPaintCompression;
// Global `processtype`.
extern const ZRPropertyEnumDescriptor kZRVocabularyProcessType;
// Global `selectionmode`.
extern const ZRPropertyEnumDescriptor kZRVocabularySelectionMode;
// Global `systemappearance`.
extern const ZRPropertyEnumDescriptor kZRVocabularySystemAppearance;
// `resizequality` of images.
extern const ZRPropertyEnumDescriptor kZRVocabularyImageResizeQuality;
// `paintcompression` of images.
extern const ZRPropertyEnumDescriptor kZRVocabularyImagePaintCompression;
// Global `dragaction`.
extern const ZRPropertyEnumDescriptor kZRVocabularyDragAction;
// Global `allowabledragactions`.
extern const ZRPropertyEnumDescriptor kZRVocabularyAllowableDragActions;
// Global `securitycategories` and `securitypermissions`.
extern const ZRPropertyEnumDescriptor kZRVocabularySecurityCategories;
// `layermode` of controls.
extern const ZRPropertyEnumDescriptor kZRVocabularyLayerMode;
// `playdestination` of audio clips and the global one.
extern const ZRPropertyEnumDescriptor kZRVocabularyPlayDestination;
// `fillrule` of graphics.
extern const ZRPropertyEnumDescriptor kZRVocabularyGraphicFillRule;
// `editmode` of graphics.
extern const ZRPropertyEnumDescriptor kZRVocabularyGraphicEditMode;
// `capstyle` of graphics.
extern const ZRPropertyEnumDescriptor kZRVocabularyGraphicCapStyle;
// `joinstyle` of graphics.
extern const ZRPropertyEnumDescriptor kZRVocabularyGraphicJoinStyle;
// `style` of graphics.
extern const ZRPropertyEnumDescriptor kZRVocabularyGraphicStyle;
// `style` of scrollbars.
extern const ZRPropertyEnumDescriptor kZRVocabularyScrollbarStyle;
// `orientation` of scrollbars.
extern const ZRPropertyEnumDescriptor kZRVocabularyScrollbarOrientation;
// `mediatypes` of players.
extern const ZRPropertyEnumDescriptor kZRVocabularyMediaTypes;
// `status` of players.
extern const ZRPropertyEnumDescriptor kZRVocabularyPlayerStatus;
// `style` of fields.
extern const ZRPropertyEnumDescriptor kZRVocabularyFieldStyle;
// `cursorMovement` of fields.
extern const ZRPropertyEnumDescriptor kZRVocabularyCursorMovement;
// `textdirection` of fields.
extern const ZRPropertyEnumDescriptor kZRVocabularyTextDirection;
// `keyboardtype` of fields.
extern const ZRPropertyEnumDescriptor kZRVocabularyKeyboardType;
// `returnkeytype` of fields.
extern const ZRPropertyEnumDescriptor kZRVocabularyReturnKeyType;
// Global `printerfeatures`.
extern const ZRPropertyEnumDescriptor kZRVocabularyPrinterFeatures;
// Global `printpaperorientation`.
extern const ZRPropertyEnumDescriptor kZRVocabularyPrinterOrientation;
// Global `printduplex`.
extern const ZRPropertyEnumDescriptor kZRVocabularyPrintJobDuplex;
// Global `errormode`.
extern const ZRPropertyEnumDescriptor kZRVocabularyErrorMode;
// Global `outputlineendings`.
extern const ZRPropertyEnumDescriptor kZRVocabularyOutputLineEndings;
// Global `outputtextencoding`.
extern const ZRPropertyEnumDescriptor kZRVocabularyOutputTextEncoding;
