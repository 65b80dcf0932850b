// The visitor's fall-back chain: specific kinds fall back to the control visit, controls and the
// other object kinds to the object visit, which continues the walk.
#include "objects/object_visitor.h"

// Passes each visited object to a more general visit by default, so an override at one level also
// receives the kinds that fall back to it. An image, for instance, goes through OnImage, OnControl
// and OnObject, whose true lets the walk go on.
bool ZRObjectVisitor::OnObject(ZRObject*)
{
    return true;
}

bool ZRObjectVisitor::OnControl(ZRObject* control)
{
    return OnObject(control);
}

bool ZRObjectVisitor::OnStack(ZRObject* stack)
{
    return OnObject(stack);
}

bool ZRObjectVisitor::OnAudioClip(ZRObject* clip)
{
    return OnObject(clip);
}

bool ZRObjectVisitor::OnVideoClip(ZRObject* clip)
{
    return OnObject(clip);
}

bool ZRObjectVisitor::OnCard(ZRObject* card)
{
    return OnObject(card);
}

bool ZRObjectVisitor::OnGroup(ZRObject* group)
{
    return OnControl(group);
}

bool ZRObjectVisitor::OnField(ZRObject* field)
{
    return OnControl(field);
}

bool ZRObjectVisitor::OnButton(ZRObject* button)
{
    return OnControl(button);
}

bool ZRObjectVisitor::OnImage(ZRObject* image)
{
    return OnControl(image);
}

bool ZRObjectVisitor::OnScrollbar(ZRObject* scrollbar)
{
    return OnControl(scrollbar);
}

bool ZRObjectVisitor::OnPlayer(ZRObject* player)
{
    return OnControl(player);
}

bool ZRObjectVisitor::OnGraphic(ZRObject* graphic)
{
    return OnControl(graphic);
}

bool ZRObjectVisitor::OnEPS(ZRObject* eps)
{
    return OnControl(eps);
}

// Paragraphs and blocks are not passed as ZRObject, so they answer true directly and an override
// of OnObject does not see them.
bool ZRObjectVisitor::OnParagraph(ZRParagraph*)
{
    return true;
}

bool ZRObjectVisitor::OnBlock(ZRBlock*)
{
    return true;
}

// Goes straight to OnObject, so an override of OnControl does not receive styled text.
bool ZRObjectVisitor::OnStyledText(ZRObject* styledText)
{
    return OnObject(styledText);
}

bool ZRObjectVisitor::OnWidget(ZRObject* widget)
{
    return OnControl(widget);
}
