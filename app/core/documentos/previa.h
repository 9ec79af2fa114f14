#pragma once

// Code that can be looked at as a page: whether a code block is one, and the file that
// holds it for a browser ("previa-<ms>.<ext>" in the folder "previas" of Application
// Support). Partial: no preview server; the file is opened as it is.

#include <QString>

class Previa {
public:
    // The language is a page language, or the code starts like an HTML or SVG document.
    static bool ehVisivel(const QString& linguagem, const QString& codigo);
    // The file is a page a browser shows (html, htm, xhtml, svg, php, phtml).
    static bool ehArquivoVisivel(const QString& caminho);
    // Writes the code to a new preview file and answers its path; previews older than a
    // day are removed first. Throws std::runtime_error when the file cannot be written.
    static QString gravar(const QString& codigo, const QString& extensao);
};
