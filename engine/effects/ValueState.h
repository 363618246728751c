#pragma once
// Shared part of the ten value render states. Each class lists its fields
// once, in file order, in a static Fields(self, visitor) template
// (engine/core/FieldList.h): booleans are one byte, enumerations raw 32-bit
// ints streamed unchanged whatever their value, floats and colours bit for
// bit. An enumeration value without a name leaves its print line unset.

#include "engine/core/ColorRGB.h"
#include "engine/core/FieldList.h"
#include "engine/effects/RenderState.h"

namespace Tnx {

// Derived lists its fields and declares its type record; Type is its state
// type.
template <class Derived, RenderState::StateType Type>
class ValueState : public Streamed<Derived, RenderState> {
public:
    static constexpr RenderState::StateType STATE_TYPE = Type;

    int GetType() const override { return Type; }

protected:
    ValueState() = default;
};

} // namespace Tnx
