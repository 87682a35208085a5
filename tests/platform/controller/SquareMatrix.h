#pragma once
// The small dense matrices of the tests' own sampled-data models of the stand: product,
// largest element and the exponential (scaled below `scaledTo`, its Taylor series, then
// squared back).

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace squarematrix {

template <std::size_t N> using Matrix = std::array<std::array<double, N>, N>;

template <std::size_t N> Matrix<N> product(const Matrix<N>& x, const Matrix<N>& y)
{
    Matrix<N> z{};
    for (std::size_t r = 0; r < N; ++r)
        for (std::size_t k = 0; k < N; ++k)
            for (std::size_t c = 0; c < N; ++c)
                z[r][c] += x[r][k] * y[k][c];
    return z;
}

template <std::size_t N> double norm(const Matrix<N>& x)
{
    double n = 0.0;
    for (const auto& row : x)
        for (double v : row)
            n = std::max(n, std::abs(v));
    return n;
}

template <std::size_t N> Matrix<N> exponential(Matrix<N> x, double scaledTo)
{
    int squarings = 0;
    while (norm(x) > scaledTo) {
        for (auto& row : x)
            for (double& v : row)
                v *= 0.5;
        ++squarings;
    }
    Matrix<N> sum{}, term{};
    for (std::size_t d = 0; d < N; ++d)
        sum[d][d] = term[d][d] = 1.0;
    for (int n = 1; n < 20; ++n) {
        term = product(term, x);
        for (auto& row : term)
            for (double& v : row)
                v /= n;
        for (std::size_t r = 0; r < N; ++r)
            for (std::size_t c = 0; c < N; ++c)
                sum[r][c] += term[r][c];
    }
    for (int n = 0; n < squarings; ++n)
        sum = product(sum, sum);
    return sum;
}

} // namespace squarematrix
