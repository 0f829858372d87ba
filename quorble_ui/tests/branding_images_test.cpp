#include "branding/images.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <array>

namespace quorble::ui::branding {
namespace {

TEST(BrandingImages, EachImageHasItsSizeAndAlpha) {
  const toolkit::ColorImage logo = logo_color_image();
  EXPECT_EQ(logo.width, 1024u);
  EXPECT_EQ(logo.height, 1024u);
  const toolkit::ColorImage banner = welcome_banner_color_image();
  EXPECT_EQ(banner.width, 1500u);
  EXPECT_EQ(banner.height, 500u);
  ASSERT_EQ(banner.rgba_premultiplied.size(), 1500u * 500u * 4u);
  // The logo has no background: its corner is transparent, and a
  // transparent pixel is black once premultiplied.
  EXPECT_EQ((std::array<uint8_t, 4>{logo.rgba_premultiplied[0], logo.rgba_premultiplied[1],
                                    logo.rgba_premultiplied[2], logo.rgba_premultiplied[3]}),
            (std::array<uint8_t, 4>{0, 0, 0, 0}));

  const std::optional<WindowIcon> icon = load_window_icon();
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width(), 1024);
  EXPECT_EQ(icon->height(), 1024);
  EXPECT_EQ(icon->surface()->format->format, static_cast<Uint32>(SDL_PIXELFORMAT_RGBA32));
}

TEST(BrandingImages, BytesThatAreNoImageGiveNoWindowIcon) {
  const std::uint8_t junk[] = {0x89, 'P', 'N', 'G', 0, 1, 2, 3};
  EXPECT_FALSE(window_icon_from_png(junk));
  EXPECT_FALSE(window_icon_from_png({}));
}

TEST(BrandingImages, UnmultipliedPixelsAreStoredPremultiplied) {
  const std::uint8_t px[] = {255, 128, 0, 128, 10, 20, 30, 255, 200, 200, 200, 0};
  const toolkit::ColorImage image = toolkit::ColorImage::from_rgba_unmultiplied(3, 1, px);
  EXPECT_EQ(image.rgba_premultiplied,
            (std::vector<uint8_t>{128, 64, 0, 128, 10, 20, 30, 255, 0, 0, 0, 0}));
  EXPECT_TRUE(toolkit::ColorImage::from_rgba_unmultiplied(2, 2, px).rgba_premultiplied.empty());
}

}  // namespace
}  // namespace quorble::ui::branding
