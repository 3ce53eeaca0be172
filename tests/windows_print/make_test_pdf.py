"""Writes test PDFs with cairo, as a real producer would: make_test_pdf.py OUT PAGES WIDTH_PT HEIGHT_PT

Every page has a red band along its top edge, a blue square in its lower right quarter and a line
of text naming the page, so orientation and placement can be checked in rendered pixels.
"""
import sys

import cairo


def main():
    out, pages, width, height = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
    surface = cairo.PDFSurface(out, width, height)
    context = cairo.Context(surface)
    for number in range(1, pages + 1):
        context.set_source_rgb(1, 0, 0)
        context.rectangle(0, 0, width, height / 10)
        context.fill()
        context.set_source_rgb(0, 0, 1)
        context.rectangle(width * 0.6, height * 0.6, width * 0.3, height * 0.3)
        context.fill()
        context.set_source_rgb(0, 0, 0)
        context.select_font_face("DejaVu Sans")
        context.set_font_size(min(width, height) / 12)
        context.move_to(width * 0.1, height * 0.4)
        context.show_text("Page %d" % number)
        context.show_page()
    surface.finish()


if __name__ == "__main__":
    main()
