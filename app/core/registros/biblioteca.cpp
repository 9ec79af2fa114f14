#include "core/registros/biblioteca.h"

#include "core/registros/models.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// File names the house image service gives the images it makes.
const QRegularExpression kNomeDeImagemDaCasa(u"^[a-f0-9]{32}\\.(webp|png|jpe?g)$"_s);

// Folders where generated and privately saved images are kept.
const QString kPastasDeGeradas[] = {u"/imagens/geradas/"_s, u"/biblioteca-privada/"_s,
                                    u"/imagens/privadas/"_s};

} // namespace

namespace biblioteca {

OrigemImagem origemDaImagem(const Message& mensagem) {
    if (mensagem.role == u"user"_s) return OrigemImagem::enviada;
    for (const AcaoDaIa& acao : mensagem.acoes)
        if (acao.ferramenta() == u"gerar_imagem"_s) return OrigemImagem::gerada;
    return OrigemImagem::recebida;
}

OrigemImagem origemDaParte(const Message& mensagem, const ContentPart& parte) {
    if (mensagem.role == u"user"_s) return OrigemImagem::enviada;
    if (parte.type() == u"arquivo_remoto"_s) return OrigemImagem::gerada;
    if (!parte.fonte().value_or(QString()).isEmpty()) return OrigemImagem::gerada;
    const QString nome = parte.nome().value_or(QString()).toLower();
    if (nome.startsWith(u"imagem-gerada-"_s)) return OrigemImagem::gerada;
    if (parte.type() == u"image"_s && kNomeDeImagemDaCasa.match(nome).hasMatch()) return OrigemImagem::gerada;
    QString caminho = parte.path().value_or(QString());
    caminho.replace(u'\\', u'/');
    for (const QString& pasta : kPastasDeGeradas)
        if (caminho.contains(pasta)) return OrigemImagem::gerada;
    return origemDaImagem(mensagem);
}
} // namespace biblioteca
