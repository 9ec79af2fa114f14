#include "core/projetos/casa_lumora.h"
#include "apoio/idioma_de_teste.h"

#include "apoio/tarefa.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/registros/ids.h"
#include "core/registros/plano_do_turno.h"
#include "core/texto/idioma.h"
#include "plataforma/pastas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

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

namespace {

QByteArray bytesDe(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

ino_t inodeDe(const QString& caminho) {
    struct stat st {};
    return ::stat(QFile::encodeName(caminho).constData(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

// However a conversation changes between copies (messages added, edited under the same id,
// removed, a title changed, other conversations copied in between), the file holds exactly
// the copy made from scratch of what it has now, secrets redacted.
TEST(CasaLumora, EachCopyOfAChangingConversationIsTheCopyMadeFromScratch) {
    QDir(CasaLumora::raiz()).removeRecursively();
    Conversation c(u"mutante"_s, u"Chaves"_s, u"p1"_s, u"m"_s, 1, 1, QString());
    QList<Message> mensagens;
    const QString arquivo = QDir(chats()).filePath(u"mutante.md"_s);
    const auto texto = [](const QString& t) { return QList<ContentPart>{ContentPart::text(t)}; };
    // Someone else's bytes in the file, in place.
    const auto noDisco = [&arquivo](const QByteArray& bytes) {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.write(bytes);
    };
    struct Passo {
        const char* nome;
        std::function<void()> mudar;
    };
    const QList<Passo> passos = {
        {"a question with a key",
         [&] {
             mensagens << mensagem(u"user"_s, texto(u"minha chave é sk-abcdefghijklmnop1234, guarde"_s));
         }},
        {"an answer", [&] { mensagens << mensagem(u"assistant"_s, texto(u"Não guardo chaves."_s)); }},
        {"the answer edited under its id",
         [&] { mensagens[1].parts = texto(u"Use Authorization: Bearer abcdefghijklmnopqrstu"_s); }},
        {"the same text in a new message",
         [&] {
             mensagens << mensagem(u"user"_s, texto(u"minha chave é sk-abcdefghijklmnop1234, guarde"_s));
         }},
        {"the first message removed", [&] { mensagens.removeFirst(); }},
        {"an answer that carries a plan",
         [&] {
             Message m = mensagem(u"assistant"_s, texto(u"texto da resposta"_s));
             m.parts = PlanoDoTurno(u"1. ler sk-zyxwvutsrqponmlk9876\n2. responder"_s).emPartes(m.parts);
             mensagens << m;
         }},
        {"the title changed", [&] { c.title = u"Chave sk-tituloabcdefghijklm"_s; }},
        {"other conversations copied in between",
         [&] {
             for (int i = 0; i < 12; ++i) {
                 const Conversation outra(u"outra-%1"_s.arg(i), u"Outra"_s, u"p1"_s, QString(), 1, 1,
                                          QString());
                 apoio::aguardar(CasaLumora::arquivarConversa(outra, {mensagem(u"user"_s, texto(u"oi"_s))}));
             }
             mensagens[0].parts = texto(u"editada depois: ghp_abcdefghijklmnopqrstuvwx"_s);
         }},
        {"the key edited away under its id", [&] { mensagens[0].parts = texto(u"agora sem segredo"_s); }},
        {"nothing changed", [] {}},
        // The file is changed behind the copies' back, then a message comes: the lines the
        // file held are not taken from it as they are now.
        {"a message's bytes on disk changed, its size kept, then an answer",
         [&] {
             QByteArray bytes = bytesDe(arquivo);
             const qsizetype onde = bytes.indexOf("agora sem segredo");
             ASSERT_GE(onde, 0);
             bytes.replace(onde, 5, "AGORA");
             noDisco(bytes);
             mensagens << mensagem(u"assistant"_s, texto(u"mais uma"_s));
         }},
        {"the file cut short, then an answer",
         [&] {
             QFile f(arquivo);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.resize(f.size() / 2);
             f.close();
             mensagens << mensagem(u"user"_s, texto(u"e outra"_s));
         }},
        {"the head changed on disk, then an answer",
         [&] {
             QByteArray bytes = bytesDe(arquivo);
             bytes[2] = 'X';
             noDisco(bytes);
             mensagens << mensagem(u"assistant"_s, texto(u"fim"_s));
         }},
        {"the file removed, then an answer",
         [&] {
             ASSERT_TRUE(QFile::remove(arquivo));
             mensagens << mensagem(u"user"_s, texto(u"de novo"_s));
         }},
        {"a notice without text between answers",
         [&] {
             mensagens << mensagem(u"system"_s, {}) << mensagem(u"assistant"_s, texto(u"depois do aviso"_s));
         }},
        {"an answer with tools and a file after it",
         [&] {
             Message m = mensagem(u"assistant"_s, texto(u"com anexos"_s));
             m.parts << ContentPart::image(u"image/png"_s, u"/tmp/gato.png"_s);
             AcaoDaIa::Campos a;
             a.ferramenta = u"ler"_s;
             m.acoes = {AcaoDaIa(a)};
             mensagens << m;
         }},
        {"the last answer's actions changed under its id",
         [&] { mensagens.last().acoes << mensagens.last().acoes.first(); }},
    };
    for (const Passo& passo : passos) {
        passo.mudar();
        apoio::aguardar(CasaLumora::arquivarConversa(c, mensagens));
        const QByteArray esperado = CasaLumora::textoDoArquivo(c, mensagens).toUtf8();
        EXPECT_EQ(bytesDe(arquivo), esperado) << passo.nome;
        EXPECT_FALSE(esperado.contains("sk-abcdefghijklmnop1234") || esperado.contains("ghp_abcdef") ||
                     esperado.contains("sk-zyxwvu") || esperado.contains("sk-tituloabc"))
            << passo.nome;
    }
}

// Copies are written off the interface thread, yet the file ends with the copy asked for last,
// however the writes meet; a copy that cannot be written is told, and the next one lands.
TEST(CasaLumora, TheCopyAskedForLastIsTheOneOnDiskAndAFailedWriteIsTold) {
    QDir(CasaLumora::raiz()).removeRecursively();
    const Conversation c(u"em-ordem"_s, u"Oi"_s, u"p1"_s, QString(), 1, 1, QString());
    const QString arquivo = QDir(chats()).filePath(u"em-ordem.md"_s);
    const auto versao = [&](int n) {
        return QList<Message>{mensagem(u"user"_s, {ContentPart::text(u"versão "_s + QString::number(n))})};
    };
    for (const int quantas : {2, 3, 8}) {
        SCOPED_TRACE(quantas);
        std::vector<QCoro::Task<>> copias;
        for (int i = 0; i < quantas; ++i)
            copias.push_back(CasaLumora::arquivarConversa(c, versao(i)));
        for (QCoro::Task<>& t : copias)
            apoio::aguardar(std::move(t));
        EXPECT_EQ(bytesDe(arquivo), CasaLumora::textoDoArquivo(c, versao(quantas - 1)).toUtf8());
        EXPECT_EQ(QDir(chats()).entryList(QDir::Files | QDir::Hidden), QStringList{u"em-ordem.md"_s})
            << "no temporary file is left";
    }

    QStringList linhas;
    depuracao::desviarParaTeste([&](const QString& l) { linhas << l; });
    // A folder where the file goes: the rename cannot replace it.
    ASSERT_TRUE(QFile::remove(arquivo));
    ASSERT_TRUE(QDir().mkpath(QDir(arquivo).filePath(u"dentro"_s)));
    apoio::aguardar(CasaLumora::arquivarConversa(c, versao(20)));
    depuracao::desviarParaTeste({});
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_TRUE(linhas.first().startsWith(u"[casa-lumora] não arquivei conversa: não substituí o arquivo"_s))
        << linhas.first().toStdString();
    ASSERT_TRUE(QDir(arquivo).removeRecursively());
    apoio::aguardar(CasaLumora::arquivarConversa(c, versao(21)));
    EXPECT_EQ(bytesDe(arquivo), CasaLumora::textoDoArquivo(c, versao(21)).toUtf8());
}

// A copy that would not change leaves the file alone; a file someone changed, opened to
// others or removed gets the whole copy again.
TEST(CasaLumora, AnUnchangedCopyIsNotWrittenAgainButAnAlteredFileIs) {
    QDir(CasaLumora::raiz()).removeRecursively();
    const Conversation c(u"quieta"_s, u"Oi"_s, u"p1"_s, QString(), 1, 1, QString());
    const QList<Message> mensagens{mensagem(u"user"_s, {ContentPart::text(u"olá"_s)})};
    const QString arquivo = QDir(chats()).filePath(u"quieta.md"_s);
    const QByteArray esperado = CasaLumora::textoDoArquivo(c, mensagens).toUtf8();
    apoio::aguardar(CasaLumora::arquivarConversa(c, mensagens));
    const ino_t primeiro = inodeDe(arquivo);
    ASSERT_NE(primeiro, 0u);
    apoio::aguardar(CasaLumora::arquivarConversa(c, mensagens));
    EXPECT_EQ(inodeDe(arquivo), primeiro);
    EXPECT_EQ(bytesDe(arquivo), esperado);

    struct Alteracao {
        const char* nome;
        std::function<void()> fazer;
    };
    const QList<Alteracao> alteracoes = {
        {"the same size, other bytes",
         [&] {
             QFile f(arquivo);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.write(QByteArray(esperado.size(), 'x'));
         }},
        {"shorter",
         [&] {
             QFile f(arquivo);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.write("# Conversa\n");
         }},
        {"readable by others", [&] { ASSERT_EQ(::chmod(QFile::encodeName(arquivo).constData(), 0644), 0); }},
        {"removed", [&] { ASSERT_TRUE(QFile::remove(arquivo)); }},
    };
    for (const Alteracao& a : alteracoes) {
        a.fazer();
        apoio::aguardar(CasaLumora::arquivarConversa(c, mensagens));
        EXPECT_EQ(bytesDe(arquivo), esperado) << a.nome;
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(arquivo).constData(), &st), 0) << a.nome;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << a.nome;
    }
}

// What the copies remember of a conversation's messages, to take unchanged lines from the file,
// keeps none of them in memory: a conversation closed and no longer kept anywhere is freed,
// however recently it was copied.
TEST(CasaLumora, TheCopiesKeepNoneOfTheMessagesTheyWereMadeFrom) {
    QDir(CasaLumora::raiz()).removeRecursively();
    const Conversation c(u"solta"_s, u"Solta"_s, u"p1"_s, QString(), 1, 1, QString());
    QList<Message> mensagens{mensagem(u"user"_s, {ContentPart::text(u"pergunta"_s)}),
                             mensagem(u"assistant"_s, {ContentPart::text(u"resposta longa\n\n"_s),
                                                       ContentPart::image(u"image/png"_s, u"/tmp/a.png"_s)})};
    QList<ContentPart::Identidade> identidades;
    for (const Message& m : mensagens)
        for (const ContentPart& p : m.parts)
            identidades << p.identidade();
    apoio::aguardar(CasaLumora::arquivarConversa(c, mensagens));
    // Copied again with one more message: the file is the one made from scratch.
    mensagens << mensagem(u"user"_s, {ContentPart::text(u"mais"_s)});
    apoio::aguardar(CasaLumora::arquivarConversa(c, mensagens));
    EXPECT_EQ(bytesDe(QDir(chats()).filePath(u"solta.md"_s)),
              CasaLumora::textoDoArquivo(c, mensagens).toUtf8());
    for (const ContentPart::Identidade& i : identidades)
        EXPECT_TRUE(i.viva());
    mensagens.clear();
    for (const ContentPart::Identidade& i : identidades)
        EXPECT_FALSE(i.viva());
}

namespace {

struct HomeTrocado {
    explicit HomeTrocado(const QByteArray& valor) : antes(qgetenv("HOME")) {
        if (valor.isNull())
            qunsetenv("HOME");
        else
            qputenv("HOME", valor);
    }
    ~HomeTrocado() { qputenv("HOME", antes); }
    QByteArray antes;
};

} // namespace

TEST(CasaLumora, PreparingMakesTheLayoutAndTheDefaultFilesOnceAndNeverOverwrites) {
    {
        HomeTrocado semHome(QByteArray{});
        EXPECT_EQ(CasaLumora::raiz(), u"/tmp/.lumora"_s);
    }
    QDir(CasaLumora::raiz()).removeRecursively();
    apoio::aguardar(CasaLumora::preparar());
    for (const QString& area : {u"chats"_s, u"biblioteca"_s, u"habilidades"_s, u"mcps"_s, u"configuracoes"_s,
                                u"memoria"_s, u"logs"_s})
        EXPECT_TRUE(QFileInfo(QDir(CasaLumora::raiz()).filePath(area)).isDir()) << area.toStdString();
    const QString lumora = QDir(CasaLumora::raiz()).filePath(u"LUMORA.md"_s);
    const QString leiaMe = QDir(CasaLumora::raiz()).filePath(u"LEIA-ME.md"_s);
    EXPECT_EQ(
        ler(lumora),
        u"# Instruções desta máquina\n\nO que estiver aqui vale para todas as suas conversas neste "
        u"computador. "
        u"Use para\no que não muda de projeto para projeto.\n\nExemplos do que costuma valer a pena:\n- como "
        u"você quer que eu responda (curto, sem rodeio, em português);\n- ferramentas que você usa sempre "
        u"(gerenciador de pacote, editor);\n- o que eu NUNCA devo fazer sem perguntar.\n\nApague estas "
        u"linhas e "
        u"escreva as suas.\n"_s);
    const QString textoLeiaMe = ler(leiaMe);
    EXPECT_TRUE(
        textoLeiaMe.startsWith(u"# Casa local do Lumora\n\nEsta pasta é a cópia visível dos seus dados no "
                               u"computador.\n\n- `chats/`: cópias Markdown"_s));
    EXPECT_TRUE(textoLeiaMe.endsWith(u"sem conta, o dado permanece\nsomente neste aparelho.\n"_s));

    // The person's own text stays; a deleted read-me comes back.
    QFile f(lumora);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("minhas regras\n");
    f.close();
    QFile::remove(leiaMe);
    apoio::aguardar(CasaLumora::preparar());
    EXPECT_EQ(ler(lumora), u"minhas regras\n"_s);
    EXPECT_EQ(ler(leiaMe), textoLeiaMe);
}

// The read-me is the person's: in their language, under that language's name, written only
// while no read-me of any language is there (a language changed later adds no second one).
TEST(CasaLumora, TheReadMeIsInThePersonsLanguageAndWrittenOnce) {
    struct Caso {
        const char* codigo;
        const char* nome;
        QString titulo, ultimaLinha;
    };
    const QList<Caso> casos = {
        {"en", "README.md", u"# Lumora's local home\n\nThis folder is the visible copy of your data"_s,
         u" the data stays on this device only.\n"_s},
        {"es", "LEEME.md", u"# Casa local de Lumora\n\nEsta carpeta es la copia visible"_s,
         u" solo en este dispositivo.\n"_s},
        {"ja", "README.md", u"# Lumora のローカルホーム\n\n"_s,
         u"アカウントがなければデータはこの端末にだけ残ります。\n"_s},
        {"pt", "LEIA-ME.md", u"# Casa local do Lumora\n\n"_s,
         u"sem conta, o dado permanece\nsomente neste aparelho.\n"_s},
    };
    const QDir raiz(CasaLumora::raiz());
    const QStringList todos{u"LEIA-ME.md"_s, u"README.md"_s, u"LEEME.md"_s};
    const auto existentes = [&] {
        QStringList r;
        for (const QString& n : todos)
            if (QFileInfo::exists(raiz.filePath(n))) r << n;
        return r;
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.codigo);
        QDir(CasaLumora::raiz()).removeRecursively();
        Idioma::aplicar(QString::fromLatin1(caso.codigo));
        apoio::aguardar(CasaLumora::preparar());
        EXPECT_EQ(existentes(), QStringList{QString::fromLatin1(caso.nome)});
        const QString texto = ler(raiz.filePath(QString::fromLatin1(caso.nome)));
        EXPECT_TRUE(texto.startsWith(caso.titulo)) << texto.toStdString();
        EXPECT_TRUE(texto.endsWith(caso.ultimaLinha)) << texto.toStdString();
        // The folder names are the real ones whatever the language.
        for (const char* area :
             {"chats", "biblioteca", "habilidades", "mcps", "configuracoes", "memoria", "logs"})
            EXPECT_TRUE(texto.contains(u"- `"_s + QString::fromLatin1(area) + u"/`: "_s)) << area;
        // The closing paragraph is broken into lines a plain editor shows whole.
        for (const QString& linha : texto.split(u'\n'))
            if (linha.contains(u' ') && !linha.startsWith(u"- "_s))
                EXPECT_LE(linha.size(), 80) << linha.toStdString();
    }
    // Another language later: the read-me there stays the only one.
    Idioma::aplicar(u"en"_s);
    apoio::aguardar(CasaLumora::preparar());
    EXPECT_EQ(existentes(), QStringList{u"LEIA-ME.md"_s});
    // Deleted, it comes back in the language of the moment.
    QFile::remove(raiz.filePath(u"LEIA-ME.md"_s));
    apoio::aguardar(CasaLumora::preparar());
    EXPECT_EQ(existentes(), QStringList{u"README.md"_s});
    // A link planted under the name is never followed.
    QFile::remove(raiz.filePath(u"README.md"_s));
    QTemporaryDir fora;
    const QString alvo = QDir(fora.path()).filePath(u"alvo.md"_s);
    ASSERT_TRUE(QFile::link(alvo, raiz.filePath(u"README.md"_s)));
    apoio::aguardar(CasaLumora::preparar());
    EXPECT_FALSE(QFileInfo::exists(alvo));
    apoio::refazerIdioma();
}

TEST(CasaLumora, SnapshotsGoOnlyToTheirAreasAndTheLibraryNeverLeadsOut) {
    QDir(CasaLumora::raiz()).removeRecursively();
    apoio::aguardar(CasaLumora::gravarRetrato(u"mcps"_s, u"servidores.json"_s, u"[1]"_s));
    const QString mcps = QDir(CasaLumora::raiz()).filePath(u"mcps/servidores.json"_s);
    EXPECT_EQ(ler(mcps), u"[1]"_s);
    // Written again: replaced whole, with no temporary left behind.
    apoio::aguardar(CasaLumora::gravarRetrato(u"mcps"_s, u"servidores.json"_s, u"[2]"_s));
    EXPECT_EQ(ler(mcps), u"[2]"_s);
    EXPECT_EQ(QDir(QFileInfo(mcps).path()).entryList(QDir::Files), QStringList{u"servidores.json"_s});
    // The home was prepared along the way.
    EXPECT_TRUE(QFileInfo::exists(QDir(CasaLumora::raiz()).filePath(u"LUMORA.md"_s)));

    const QStringList antes = QDir(CasaLumora::raiz()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    apoio::aguardar(CasaLumora::gravarRetrato(u"logs"_s, u"x.json"_s, u"nao"_s));
    apoio::aguardar(CasaLumora::gravarRetrato(u"habilidades"_s, u"../x"_s, u"nao"_s));
    apoio::aguardar(CasaLumora::gravarRetrato(u"habilidades"_s, u".."_s, u"nao"_s));
    EXPECT_FALSE(QFileInfo::exists(QDir(CasaLumora::raiz()).filePath(u"logs/x.json"_s)));
    EXPECT_FALSE(QFileInfo::exists(QDir(CasaLumora::raiz()).filePath(u"x"_s)));
    EXPECT_EQ(QDir(CasaLumora::raiz()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), antes);
    EXPECT_TRUE(QDir(QDir(CasaLumora::raiz()).filePath(u"habilidades"_s)).isEmpty());

    EXPECT_EQ(CasaLumora::pastaLocalDaBiblioteca(u" imagens/geradas "_s),
              QDir(CasaLumora::raiz()).filePath(u"biblioteca/imagens/geradas"_s));
    for (const QString& fora : {u"../fora"_s, u"a/../../fora"_s, u"/tmp/fora"_s})
        EXPECT_THROW(CasaLumora::pastaLocalDaBiblioteca(fora), ErroDeArgumento) << fora.toStdString();
    EXPECT_FALSE(QFileInfo::exists(QDir(CasaLumora::raiz()).filePath(u"fora"_s)));
}

TEST(CasaLumora, OnlyWhatLiesBeneathTheLibraryIsTheLibrarysLinksFollowed) {
    QDir(CasaLumora::raiz()).removeRecursively();
    const QString biblioteca = CasaLumora::pastaLocalDaBiblioteca(u"imagens"_s);
    const QString raiz = QFileInfo(biblioteca).path();
    QTemporaryDir fora;
    const auto criar = [](const QString& caminho) {
        QFile f(caminho);
        return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
    };
    ASSERT_TRUE(criar(biblioteca + u"/a.png"_s));
    ASSERT_TRUE(criar(fora.path() + u"/b.png"_s));
    ASSERT_TRUE(QFile::link(fora.path() + u"/b.png"_s, biblioteca + u"/para-fora.png"_s));
    ASSERT_TRUE(QFile::link(fora.path(), raiz + u"/pasta-fora"_s));
    ASSERT_TRUE(QFile::link(biblioteca + u"/a.png"_s, raiz + u"/por-dentro.png"_s));
    ASSERT_TRUE(QFile::link(raiz, biblioteca + u"/a-propria"_s));
    const struct {
        QString caminho;
        bool dentro;
    } casos[] = {
        {biblioteca + u"/a.png"_s, true},
        {raiz + u"/por-dentro.png"_s, true},
        {raiz + u"/imagens/../imagens/a.png"_s, true},
        {raiz, false},
        {biblioteca + u"/a-propria"_s, false},
        {biblioteca + u"/nada.png"_s, false},
        {biblioteca + u"/para-fora.png"_s, false},
        {raiz + u"/pasta-fora/b.png"_s, false},
        {fora.path() + u"/b.png"_s, false},
        {raiz + u"/../fora.png"_s, false},
        {QString(), false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(casa_lumora::dentroDaBiblioteca(c.caminho), c.dentro) << c.caminho.toStdString();
}

TEST(CasaLumora, ArchiveOfAnOddIdAndABlankTitle) {
    QDir(CasaLumora::raiz()).removeRecursively();
    const Conversation c(u"a/b:c"_s, u"  "_s, u"p1"_s, QString(), 1, 1, QString());
    apoio::aguardar(CasaLumora::arquivarConversa(c, {}));
    EXPECT_TRUE(ler(QDir(chats()).filePath(u"a_b_c.md"_s)).startsWith(u"# Conversa\n"_s));
}

namespace {

class Instrucoes : public ::testing::Test {
protected:
    void SetUp() override {
        QDir(CasaLumora::raiz()).removeRecursively();
        raiz = QFileInfo(projeto.path()).canonicalFilePath();
    }
    void escrever(const QString& caminho, const QByteArray& texto) {
        QDir().mkpath(QFileInfo(caminho).path());
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(texto);
    }
    QString juntar(QStringList relevantes = {}, std::optional<bool> agents = std::nullopt) {
        lidos.clear();
        return apoio::aguardar(
            CasaLumora::instrucoes([this](QString c) { lidos << c; }, relevantes, agents, raiz));
    }
    // The labels of the sections, in order.
    static QStringList rotulos(const QString& texto) {
        QStringList r;
        for (const QString& linha : texto.split(u'\n'))
            if (linha.startsWith(u"# "_s)) r << linha.mid(2);
        return r;
    }
    QTemporaryDir projeto;
    QString raiz;
    QStringList lidos;
};

} // namespace

TEST_F(Instrucoes, TheFilesComeInOrderRedactedBoundedAndInsideTheProject) {
    escrever(QDir(CasaLumora::raiz()).filePath(u"LUMORA.md"_s), "maquina");
    escrever(raiz + u"/.lumora/LUMORA.md"_s, "projeto");
    escrever(raiz + u"/LUMORA.md"_s, "  raiz  ");
    escrever(raiz + u"/AGENTS.md"_s, "agentes");
    escrever(raiz + u"/CLAUDE.md"_s, "   ");
    escrever(raiz + u"/.cursorrules"_s, QByteArray(20'000, 'c'));
    escrever(raiz + u"/.github/copilot-instructions.md"_s, QByteArray(300'000, 'g'));
    escrever(raiz + u"/src/LUMORA.md"_s, "src");
    escrever(raiz + u"/src/app/.lumora/LUMORA.md"_s, "Chave: Bearer abcdefghijklmnopqrstuvwxyz0123456789");
    escrever(raiz + u"/src/app/ui/LUMORA.md"_s, "ui");
    escrever(raiz + u"/src/app/ui/AGENTS.md"_s, "agentes da ui");
    escrever(raiz + u"/.lumora/NOTAS.md"_s, "notas");
    QTemporaryDir fora;
    escrever(fora.path() + u"/LUMORA.md"_s, "de fora");
    ASSERT_TRUE(QFile::link(fora.path() + u"/LUMORA.md"_s, raiz + u"/lib/LUMORA.md"_s) ||
                (QDir().mkpath(raiz + u"/lib"_s) &&
                 QFile::link(fora.path() + u"/LUMORA.md"_s, raiz + u"/lib/LUMORA.md"_s)));

    const QString texto = juntar({u"src/app/ui"_s, u"lib"_s, u"../fora"_s, u"   "_s});
    EXPECT_EQ(rotulos(texto), (QStringList{u"Instruções desta máquina"_s, u"Instruções deste projeto"_s,
                                           u"Instruções da raiz do projeto"_s, u"AGENTS.md deste projeto"_s,
                                           u".cursorrules deste projeto"_s, u"Instruções de src"_s,
                                           u"Instruções de src/app"_s, u"Instruções de src/app/ui"_s,
                                           u"O que já foi aprendido neste projeto"_s}));
    const QStringList blocos = texto.split(u"\n\n"_s);
    EXPECT_EQ(blocos[0], u"# Instruções desta máquina\nmaquina"_s);
    EXPECT_EQ(blocos[2], u"# Instruções da raiz do projeto\nraiz"_s);
    EXPECT_EQ(blocos[4],
              u"# .cursorrules deste projeto\n"_s + QString(16'000, u'c') + u"\n[... cortado ...]"_s);
    EXPECT_TRUE(blocos[6].contains(u"[SEGREDO REDIGIDO PELO LUMORA]"_s)) << blocos[6].toStdString();
    EXPECT_FALSE(texto.contains(u"abcdefghijklmnop"_s));
    EXPECT_FALSE(texto.contains(u"de fora"_s));
    EXPECT_FALSE(texto.contains(u"agentes da ui"_s));
    EXPECT_TRUE(lidos.contains(raiz + u"/src/app/ui/LUMORA.md"_s));

    // The nested AGENTS.md only when asked for; the root one left out when refused.
    EXPECT_TRUE(juntar({u"src/app/ui"_s}, true).contains(u"# AGENTS.md de src/app/ui\nagentes da ui"_s));
    EXPECT_FALSE(juntar({}, false).contains(u"agentes"_s));
    // Without a project only the machine's file.
    lidos.clear();
    EXPECT_EQ(apoio::aguardar(CasaLumora::instrucoes({}, {u"src"_s}, std::nullopt, std::nullopt)),
              u"# Instruções desta máquina\nmaquina"_s);
}

TEST_F(Instrucoes, AProjectAtTheHomeReadsTheSharedFileOnce) {
    escrever(QDir(CasaLumora::raiz()).filePath(u"LUMORA.md"_s), "maquina");
    raiz = QFileInfo(QDir::homePath()).canonicalFilePath();
    const QString texto = juntar();
    EXPECT_EQ(texto.count(u"maquina"_s), 1);
}

// Copies are made off the calling thread: of two copies of one conversation asked for one
// after the other, before the first is done, the file ends with the later one, whichever
// worker finishes first.
TEST(CasaLumora, OfTwoCopiesAskedAtOnceTheLaterIsTheOneWritten) {
    QDir(CasaLumora::raiz()).removeRecursively();
    const Conversation c(u"duas-vezes"_s, u"Oi"_s, u"p1"_s, QString(), 1, 1, QString());
    const QString arquivo = QDir(chats()).filePath(u"duas-vezes.md"_s);
    // The first copy is the longer one, so it is the slower to redact.
    QList<Message> primeira;
    for (int i = 0; i < 200; ++i)
        primeira << mensagem(u"user"_s,
                             {ContentPart::text(u"texto %1 com sk-abcdefghijklmnop1234"_s.arg(i))});
    const QList<Message> segunda{mensagem(u"user"_s, {ContentPart::text(u"só esta"_s)})};
    auto antes = CasaLumora::arquivarConversa(c, primeira);
    auto depois = CasaLumora::arquivarConversa(c, segunda);
    apoio::aguardar(std::move(depois));
    apoio::aguardar(std::move(antes));
    EXPECT_EQ(bytesDe(arquivo), CasaLumora::textoDoArquivo(c, segunda).toUtf8());
}
