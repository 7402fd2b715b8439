#pragma once

// The GUI application that drawing posters needs, made once for a test
// program (on the offscreen platform unless one runs already): including
// this header registers it, once however many sources include it.

#include <gtest/gtest.h>

#include <memory>

#include "render/RenderApplication.h"

namespace quellix::testing {

class RenderEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { app_ = std::make_unique<render::RenderApplication>(); }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<render::RenderApplication> app_;
};

inline const auto* const kRenderEnvironment = ::testing::AddGlobalTestEnvironment(new RenderEnvironment);

}  // namespace quellix::testing
