#pragma once

// The application's own assets by their asset path ("assets/icone.png"). The icon is
// drawn from vector art kept in the library, so no file has to ship beside it.

#include <QByteArray>
#include <QColor>
#include <QIcon>
#include <QString>
#include <optional>

namespace recursos {

// The encoded bytes of an asset, or none when the application has no such asset.
std::optional<QByteArray> bytesDoAsset(const QString& caminho);

// The application icon ("assets/icone.png") as an icon of every size.
QIcon iconeDoApp();
// The application icon as a picture of `lado` × `lado` pixels.
QPixmap iconeDoApp(int lado);

// A line icon of the interface by name ("voltar", "novo", "ajustes", "relatar", "sobre",
// "aviso", "lateral", "telaCheia", "memoria", "fechar", "radar", "brilhos", "escudo", "computador",
// "nuvem", "marcado", "avancar", "copiar", "editar", "mais", "gostei", "gosteiCheio", "naoGostei",
// "naoGosteiCheio", "regenerar", "parar", "play", "filme", "semVideo", "entrar", "globo", "conta", "chave",
// "olho", "olhoFechado", "buscar", "erro", "cancelar", "vazio", "rede", "radioMarcado", "atualizar",
// "relogio", "instalar", "cerebro", "raio", "cadeado", "nuvemSync", "conversa", "email", "documento",
// "abrirFora", "verificado", "facebook", "apple", "arquivo", "desarquivar", "anexar", "enviar", "imagem",
// "artigo", "pasta", "chaves", "link", "desfazer", "refazer", "baixar", "setaNordeste", "adicionar",
// "arvore", "interrogacao", "ferramenta", "comprimir", "fila", "microfone", "plano", "planoCheio", "lampada",
// "hub", "maoAcenando", "qr", "lerQr") drawn in `cor`; an empty icon for an unknown name.
QIcon iconeDaInterface(const QString& nome, const QColor& cor);

} // namespace recursos
