#include "core/projetos/casa_lumora.h"

#include "apoio/tarefa.h"
#include "core/registros/ids.h"
#include "plataforma/pastas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

QString ler(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString chats() {
    return QDir(CasaLumora::raiz()).filePath(u"chats"_s);
}

Message mensagem(const QString& papel, QList<ContentPart> partes) {
    return Message(app_state::newId(), u"c"_s, papel, std::move(partes), 1, 1);
}

} // namespace

TEST(CasaLumora, TheRootIsTheHiddenFolderOfTheHome) {
    EXPECT_EQ(CasaLumora::raiz(), QDir(pastas::inicio()).filePath(u".lumora"_s));
    EXPECT_EQ(CasaLumora::pastaLocalDaBiblioteca(), QDir(CasaLumora::raiz()).filePath(u"biblioteca"_s));
}

// The archive's header, its message sections and the notes on files and tools, line by line.
TEST(CasaLumora, TheArchiveNamesTheConversationAndEachMessage) {
    Conversation c(u"c"_s, u"  Plano da viagem  "_s, u"p1"_s, u"modelo-x"_s, 1, 1, u"eu@exemplo"_s);
    c.projeto = u"viagem"_s;
    c.sincroniza = false;
    AcaoDaIa::Campos acao;
    acao.ferramenta = u"ler_arquivo"_s;
    ContentPart::Campos semCaminho;
    semCaminho.type = u"doc"_s;
    semCaminho.nome = u"roteiro.pdf"_s;
    ContentPart::Campos semNada;
    semNada.type = u"image"_s;
    Message resposta = mensagem(u"assistant"_s, {ContentPart::text(u"  Vamos de trem.  "_s)});
    resposta.acoes = {AcaoDaIa(acao), AcaoDaIa(acao)};
    const QList<Message> mensagens = {
        mensagem(u"system"_s, {ContentPart::text(u"  "_s)}),
        mensagem(u"user"_s, {ContentPart::text(u"Qual trajeto?"_s),
                             ContentPart::image(u"image/png"_s, u"/tmp/mapa.png"_s), ContentPart(semCaminho),
                             ContentPart(semNada)}),
        resposta,
        mensagem(u"summary"_s, {ContentPart::text(u"Resumo"_s)}),
    };
    EXPECT_EQ(CasaLumora::textoDoArquivo(c, mensagens),
              u"# Plano da viagem\n"
              "\n"
              "- ID: `c`\n"
              "- Conta local: `eu@exemplo`\n"
              "- Projeto: `viagem`\n"
              "- Modelo: `modelo-x`\n"
              "- Sincronização: `somente neste aparelho`\n"
              "\n"
              "## Você\n"
              "\n"
              "Qual trajeto?\n"
              "\n"
              "- Arquivo local: `/tmp/mapa.png`\n"
              "- Arquivo local: `roteiro.pdf`\n"
              "- Arquivo local: `indisponível`\n"
              "\n"
              "## Lumora\n"
              "\n"
              "Vamos de trem.\n"
              "\n"
              "- Ferramentas: 2 ação(ões) registrada(s) no banco local.\n"
              "\n"
              "## Sistema\n"
              "\n"
              "Resumo\n"
              "\n"
              "\n"_s);

    // Blank fields read as their defaults.
    const Conversation vazia(u"v"_s, u"   "_s, u"p1"_s, QString(), 1, 1, QString());
    EXPECT_EQ(CasaLumora::textoDoArquivo(vazia, {}), u"# Conversa\n"
                                                     "\n"
                                                     "- ID: `v`\n"
                                                     "- Conta local: `este aparelho`\n"
                                                     "- Projeto: `nenhum`\n"
                                                     "- Modelo: ``\n"
                                                     "- Sincronização: `permitida`\n"
                                                     "\n"_s);
}

// The copy lands in "~/.lumora/chats" under a name the id cannot steer out of the folder,
// readable by the person only; a background conversation has none.
TEST(CasaLumora, ArchivingWritesOnePrivateFilePerForegroundConversation) {
    QDir(CasaLumora::raiz()).removeRecursively();
    const Conversation estranha(u"../a/b:c é"_s, u"Oi"_s, u"p1"_s, QString(), 1, 1, QString());
    apoio::aguardar(
        CasaLumora::arquivarConversa(estranha, {mensagem(u"user"_s, {ContentPart::text(u"primeira"_s)})}));
    const QString arquivo = QDir(chats()).filePath(u".._a_b_c__.md"_s);
    EXPECT_TRUE(ler(arquivo).contains(u"primeira"_s));
    EXPECT_EQ(QDir(chats()).entryList(QDir::Files | QDir::Hidden), QStringList{u".._a_b_c__.md"_s});
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(arquivo).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(chats()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A later copy replaces the earlier one.
    apoio::aguardar(
        CasaLumora::arquivarConversa(estranha, {mensagem(u"user"_s, {ContentPart::text(u"segunda"_s)})}));
    EXPECT_FALSE(ler(arquivo).contains(u"primeira"_s));
    EXPECT_TRUE(ler(arquivo).contains(u"segunda"_s));

    Conversation fundo(u"fundo"_s, u"Oi"_s, u"p1"_s, QString(), 1, 1, QString());
    fundo.segundoPlano = true;
    apoio::aguardar(CasaLumora::arquivarConversa(fundo, {}));
    EXPECT_FALSE(QFileInfo::exists(QDir(chats()).filePath(u"fundo.md"_s)));
}
