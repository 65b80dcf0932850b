// The shape of a stack's window: the image its "windowShape" names, at the image's size, whose
// transparent pixels are not part of the window.
#pragma once

class ZRStack;

// Gives the stack's window the shape of its windowShape image, or makes it a rectangle again when
// the stack names none (or an image that cannot be found or has no pixels). Nothing without a
// window.
void ZRStackLoadWindowShape(ZRStack* stack);
