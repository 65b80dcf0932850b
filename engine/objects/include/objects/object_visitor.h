// Walking the object tree: one visit operation per object kind, each of which by default falls
// back to the visit of the more general kind (a button to the control visit, a control to the
// object visit), so a visitor overrides only the kinds it cares about. A visit answers false to
// stop the walk. Objects are passed as ZRObject; a visitor that overrides a kind's visit may
// cast to that kind's class. Walks run through ZRObject::Traverse.
#pragma once

class ZRObject;
class ZRParagraph;
class ZRBlock;

class ZRObjectVisitor {
public:
    virtual ~ZRObjectVisitor() = default;

    // One visit per kind; each answers false to stop the walk. OnObject answers true; the control
    // kinds fall back to OnControl, the other object kinds to OnObject.
    virtual bool OnObject(ZRObject* object);
    virtual bool OnControl(ZRObject* control);
    virtual bool OnStack(ZRObject* stack);
    virtual bool OnAudioClip(ZRObject* clip);
    virtual bool OnVideoClip(ZRObject* clip);
    virtual bool OnCard(ZRObject* card);
    virtual bool OnGroup(ZRObject* group);
    virtual bool OnField(ZRObject* field);
    virtual bool OnButton(ZRObject* button);
    virtual bool OnImage(ZRObject* image);
    virtual bool OnScrollbar(ZRObject* scrollbar);
    virtual bool OnPlayer(ZRObject* player);
    virtual bool OnGraphic(ZRObject* graphic);
    virtual bool OnEPS(ZRObject* eps);
    // A paragraph of a field's text, and a run of text inside one; neither is an object, so the
    // defaults answer true rather than falling back.
    virtual bool OnParagraph(ZRParagraph* paragraph);
    virtual bool OnBlock(ZRBlock* block);
    virtual bool OnStyledText(ZRObject* styledText);
    virtual bool OnWidget(ZRObject* widget);
};
