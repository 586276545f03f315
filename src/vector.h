// vector: Vector, a point or displacement in the scene, three 32-bit floats
// copied by value. add() rounds each sum to single precision at once, so a
// moving position is rounded after every step; NaN stays NaN.
#pragma once

struct Vector {
    float x;
    float y;
    float z;

    Vector(float x, float y, float z) : x(x), y(y), z(z) {}

    void add(Vector v);
};

Vector makeVector(float x, float y, float z);
