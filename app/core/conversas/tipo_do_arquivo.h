#pragma once

// The kind of a file of the media library, by its extension, else by its MIME type.

#include <QString>

struct ItemDaBiblioteca;

enum class TipoDoArquivo { imagem, video, audio, modelo3d, codigo, documento, outro };

namespace biblioteca {

TipoDoArquivo tipoDoArquivo(const QString& caminho, const QString& mime);
// The kind of a library item, by its name (its path when the name is blank).
TipoDoArquivo tipoDoItem(const ItemDaBiblioteca& item);

} // namespace biblioteca
