#pragma once

// Screens that show text from outside the program (titles, names, errors, model output),
// built with a value that looks like markup: a small picture the value names, watched so a
// test knows whether Qt read it, and what a person sees of a screen's texts.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class QWidget;

namespace apoio {

// A 4 × 4 PNG in a folder of its own, watched (inotify) from its creation on.
class ImagemVigiada {
public:
    ImagemVigiada();
    ~ImagemVigiada();
    ImagemVigiada(const ImagemVigiada&) = delete;
    ImagemVigiada& operator=(const ImagemVigiada&) = delete;

    const QString& caminho() const { return _caminho; }
    // "P&D <b>x</b><img src=PATH>": a shortcut mark, markup and the picture.
    QString valor() const;
    // The start of `valor` a screen shows however narrow it cuts it.
    static QString inicioMostrado();
    // Whether anything opened or read the picture since the last call.
    bool lida();

private:
    QTemporaryDir _pasta;
    QString _caminho;
    int _vigia = -1;
};

// What a person sees of the window of `tela` (and of the windows opened over it) once laid out and
// painted: each label's text as Qt shows it (markup read only where the label reads it),
// buttons', tabs' and menu actions' texts without their shortcut marks, list items, and
// every tooltip as the tooltip shows it (each is shown for real, then hidden).
QStringList textosMostrados(QWidget* tela);
// How the tooltip shows `dica`.
QString dicaComoMostrada(const QString& dica);

} // namespace apoio
