/*
 * Component-wise addition in place, plus a factory returning a Vector by value.
 */
#include "vector.h"

void Vector::add(Vector v) {
    x += v.x;
    y += v.y;
    z += v.z;
}

Vector makeVector(float x, float y, float z) {
    return Vector(x, y, z);
}
