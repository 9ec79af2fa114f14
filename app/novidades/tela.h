#pragma once

// The screen-width rule of the whole interface: the one test by which layouts choose
// between narrow and wide and how many columns of cards they lay out. It reads the
// window's logical width on every call, so a layout follows a resize at its next rebuild.

class QWidget;

class Tela {
public:
    static constexpr double kLargo = 900;        // wide from here (inclusive)
    static constexpr double kTresColunas = 1500; // three columns from here (inclusive)

    static bool ehLargoPara(double largura) { return largura >= kLargo; }
    static int colunasPara(double largura) { return largura >= kTresColunas ? 3 : largura >= kLargo ? 2 : 1; }

    // The logical width of the window that holds `contexto` (0 without one).
    static double larguraDe(const QWidget* contexto);
    static bool ehLargo(const QWidget* contexto) { return ehLargoPara(larguraDe(contexto)); }
    static int colunas(const QWidget* contexto) { return colunasPara(larguraDe(contexto)); }
};
