/*
 * Pins how an image or document in a message is classed as sent, generated or received. The part's
 * own signs (type, source, name, folder) are weighed together with the message's role and the
 * tools its actions used, and the order of the rules decides when several apply. Small helpers
 * build messages and parts that differ only in the signs under test; the last test covers the
 * variant that judges a message without looking at a part.
 */
#include "core/registros/biblioteca.h"

#include "core/registros/models.h"

#include "apoio/impressao.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The switch has no default, so a compiler that warns about unhandled enumerators can point here
// when one is added. The final return serves a value outside the enumeration.
const char* nomeDa(OrigemImagem o) {
    switch (o) {
    case OrigemImagem::enviada:
        return "enviada";
    case OrigemImagem::gerada:
        return "gerada";
    case OrigemImagem::recebida:
        return "recebida";
    }
    return "?";
}

// Role and actions are the only things that vary, since ids and times are the same for every
// message built here.
Message mensagemDe(const QString& role, QList<AcaoDaIa> acoes = {}) {
    Message m(u"m1"_s, u"c1"_s, role, {}, 1000, 1000);
    m.acoes = std::move(acoes);
    return m;
}

AcaoDaIa acao(const QString& ferramenta) {
    AcaoDaIa::Campos c;
    c.ferramenta = ferramenta;
    c.rotulo = u"Fez"_s;
    return AcaoDaIa(std::move(c));
}

// Without nome and fonte the part carries no sign but its path, which lets a row test the folder
// or the message's actions alone.
ContentPart imagem(const QString& caminho, std::optional<QString> nome = std::nullopt,
                   std::optional<QString> fonte = std::nullopt) {
    models::OpcoesDaImagem o;
    o.nome = std::move(nome);
    o.fonte = std::move(fonte);
    return ContentPart::image(u"image/png"_s, caminho, o);
}

ContentPart doc(const QString& caminho, const QString& nome) {
    ContentPart::Campos c;
    c.type = u"doc"_s;
    c.path = caminho;
    c.nome = nome;
    return ContentPart(std::move(c));
}

} // namespace

TEST(Biblioteca, OriginOfAPartFollowsTheFirstRuleThatApplies) {
    const QString hash32 = u"0123456789abcdef0123456789abcdef"_s;
    struct Caso {
        const char* nome;
        Message mensagem;
        ContentPart parte;
        OrigemImagem esperada;
    };
    // The first row carries both a generated folder and a generated name, yet the user role wins,
    // so the role has to be tested before them. The hash name needs exactly the right length: 32
    // hex digits with .JPEG count as generated, while left(31) falls through to received. That
    // rule is limited to images, whereas the imagem-gerada- prefix also holds for a document.
    // Among the actions, gerar_imagem counts even when it is not the first; ler_arquivo alone does
    // not.
    const Caso casos[] = {
        {"a user message sends even a generated-looking file", mensagemDe(u"user"_s),
         imagem(u"/x/imagens/geradas/a.png"_s, u"imagem-gerada-1.png"_s), OrigemImagem::enviada},
        {"a server file is generated", mensagemDe(u"assistant"_s),
         ContentPart::metadado(u"ref"_s, u"arquivo_remoto"_s), OrigemImagem::gerada},
        {"a fetched image has a source", mensagemDe(u"assistant"_s),
         imagem(u"/x/a.png"_s, std::nullopt, u"https://site/a.png"_s), OrigemImagem::gerada},
        {"a name beginning imagem-gerada-, any case", mensagemDe(u"assistant"_s),
         doc(u"/x/a.pdf"_s, u"Imagem-Gerada-7.pdf"_s), OrigemImagem::gerada},
        {"the house image service's file name", mensagemDe(u"assistant"_s),
         imagem(u"/x/a"_s, hash32 + u".JPEG"_s), OrigemImagem::gerada},
        {"that name on a document does not count", mensagemDe(u"assistant"_s),
         doc(u"/x/a"_s, hash32 + u".png"_s), OrigemImagem::recebida},
        {"a 31-digit name does not count", mensagemDe(u"assistant"_s),
         imagem(u"/x/a"_s, hash32.left(31) + u".png"_s), OrigemImagem::recebida},
        {"the generated folder, in an answer without image actions", mensagemDe(u"assistant"_s),
         imagem(u"/home/u/.lumora/imagens/geradas/a.png"_s), OrigemImagem::gerada},
        {"Windows separators are read as slashes", mensagemDe(u"assistant"_s),
         imagem(u"C:\\u\\biblioteca-privada\\a.png"_s), OrigemImagem::gerada},
        {"the private images folder", mensagemDe(u"assistant"_s), imagem(u"/u/imagens/privadas/a.png"_s),
         OrigemImagem::gerada},
        {"an answer that generated images",
         mensagemDe(u"assistant"_s, {acao(u"ler_arquivo"_s), acao(u"gerar_imagem"_s)}), imagem(u"/x/a.png"_s),
         OrigemImagem::gerada},
        {"any other answer received it", mensagemDe(u"assistant"_s, {acao(u"ler_arquivo"_s)}),
         imagem(u"/x/a.png"_s), OrigemImagem::recebida},
    };
    // Comparing names instead of enumerators makes a failure print a readable word.
    for (const Caso& c : casos)
        EXPECT_STREQ(nomeDa(biblioteca::origemDaParte(c.mensagem, c.parte)), nomeDa(c.esperada)) << c.nome;
}

TEST(Biblioteca, OriginOfAMessage) {
    // The role outranks the action here too: gerar_imagem on a user message still gives enviada.
    EXPECT_EQ(biblioteca::origemDaImagem(mensagemDe(u"user"_s, {acao(u"gerar_imagem"_s)})),
              OrigemImagem::enviada);
    EXPECT_EQ(biblioteca::origemDaImagem(mensagemDe(u"assistant"_s, {acao(u"gerar_imagem"_s)})),
              OrigemImagem::gerada);
    EXPECT_EQ(biblioteca::origemDaImagem(mensagemDe(u"assistant"_s)), OrigemImagem::recebida);
}
