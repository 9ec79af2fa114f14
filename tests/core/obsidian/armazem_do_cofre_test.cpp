// The folder storage of the note vault against a real temporary folder with real symbolic
// links: what the listing skips and where it stops, the read ceiling, atomic writes in both
// modes, and every way a path could leave the root.

#include "core/obsidian/armazem_do_cofre.h"

#include "apoio/caminhos_hostis.h"
#include "apoio/tarefa.h"
#include "apoio/canais_de_teste.h"
#include "plataforma/canal_de_metodos.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

// Gives each test an empty vault in `raiz` and a second temporary folder, `fora`, for what lies
// outside it. The vault is a subfolder of `dir`, so that a path climbing one level, or a sibling
// folder, still lands in something that is removed with the test.
class ArmazemDoCofreTeste : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QTemporaryDir fora;
    QString raiz;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(fora.isValid());
        raiz = dir.path() + u"/cofre"_s;
        ASSERT_TRUE(QDir().mkpath(raiz));
    }
    // Writes straight to the disk and not through gravar, so the tests of listing and reading do
    // not depend on the storage's own writes.
    void escrever(const QString& rel, const QByteArray& bytes) {
        const QString abs = raiz + u'/' + rel;
        QDir().mkpath(QFileInfo(abs).path());
        QFile f(abs);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Sorted, so the comparisons do not depend on the order in which the folder is walked.
    QStringList caminhos() {
        ArmazemPasta a(raiz);
        QStringList c;
        for (const ItemDoCofre& i : aguardar(a.listar()))
            c << i.caminho;
        c.sort();
        return c;
    }
    // Returns "(nada)" when nothing is thrown, which then shows up in the failed comparison. Only
    // ErroDoCofre is caught; an error of another type escapes and fails the test.
    static QString mensagemDe(const std::function<void()>& f) {
        try {
            f();
        } catch (const ErroDoCofre& e) {
            return e.mensagem();
        }
        return u"(nada)"_s;
    }
};

TEST_F(ArmazemDoCofreTeste, ListsOnlyMarkdownNotesOutsideTheApplicationsRootFolders) {
    // The cases come in pairs: the ending is matched with its case, so Ideia.MD is left out, and
    // .git and .obsidian are skipped at the root only, so the same names under sub/ are ordinary
    // folders whose notes are listed.
    for (const char* rel : {"Ideia.md", "Ideia.MD", "Ideia.txt", "a/b/Funda.md", ".obsidian/app.md",
                            ".trash/Velha.md", ".git/x.md", "sub/.git/dentro.md", "sub/.obsidian/fica.md"})
        escrever(QString::fromUtf8(rel), "x");
    // A linked file and a linked folder inside the vault are passed over.
    QFile(fora.path() + u"/alvo.md"_s).open(QIODevice::WriteOnly);
    QDir().mkpath(fora.path() + u"/pasta"_s);
    QFile(fora.path() + u"/pasta/fora.md"_s).open(QIODevice::WriteOnly);
    // Both targets hold real .md files, so being reached through a link is the only reason for
    // their absence.
    ASSERT_TRUE(QFile::link(fora.path() + u"/alvo.md"_s, raiz + u"/ligado.md"_s));
    ASSERT_TRUE(QFile::link(fora.path() + u"/pasta"_s, raiz + u"/Ligada"_s));

    EXPECT_EQ(caminhos(), (QStringList{u"Ideia.md"_s, u"a/b/Funda.md"_s, u"sub/.git/dentro.md"_s,
                                       u"sub/.obsidian/fica.md"_s}));
    ArmazemPasta a(raiz);
    const auto itens = aguardar(a.listar());
    const QFileInfo info(raiz + u"/Ideia.md"_s);
    const auto ideia = std::find_if(itens.begin(), itens.end(),
                                    [](const ItemDoCofre& i) { return i.caminho == u"Ideia.md"_s; });
    ASSERT_NE(ideia, itens.end());
    // The time is in milliseconds since the epoch, the same value that Qt reports for the file.
    EXPECT_EQ(ideia->modificado, info.lastModified().toMSecsSinceEpoch());
}

TEST_F(ArmazemDoCofreTeste, StopsTheListingAtTwentyThousandNotes) {
    // Makes 5 x 5000 = 25000 empty notes, spread over folders so that the ceiling has to count
    // across the whole listing and not per folder.
    for (int p = 0; p < 5; ++p) {
        const QString pasta = raiz + u"/p"_s + QString::number(p);
        QDir().mkpath(pasta);
        for (int i = 0; i < 5'000; ++i)
            QFile(pasta + u"/n"_s + QString::number(i) + u".md"_s).open(QIODevice::WriteOnly);
    }
    ArmazemPasta a(raiz);
    // Going past the ceiling is no error: the listing comes back cut to exactly that many.
    EXPECT_EQ(aguardar(a.listar()).size(), ArmazemDoCofre::kMaximoDeNotas);
}

TEST_F(ArmazemDoCofreTeste, AMissingRootFailsWithItsPath) {
    // Built outside mensagemDe on purpose: constructing a storage on a missing folder must not
    // throw, only using it.
    ArmazemPasta a(raiz + u"/sumiu"_s);
    EXPECT_EQ(mensagemDe([&] { aguardar(a.listar()); }),
              u"A pasta do cofre não existe mais: "_s + raiz + u"/sumiu"_s);
}

TEST_F(ArmazemDoCofreTeste, ReadsUpToTheCeilingAndRefusesOneByteMore) {
    // The ceiling itself is still accepted; the first refused size is one byte more.
    escrever(u"exata.md"_s, QByteArray(ArmazemDoCofre::kMaximoDeBytes, 'a'));
    escrever(u"grande.md"_s, QByteArray(ArmazemDoCofre::kMaximoDeBytes + 1, 'a'));
    // Seven characters but eight bytes, because ã takes two in UTF-8: a read that took bytes for
    // characters would not give the word back.
    escrever(u"acento.md"_s, u"reunião"_s.toUtf8());
    ArmazemPasta a(raiz);
    // The text's length can stand for the byte count here because each 'a' is one byte and one
    // character.
    EXPECT_EQ(aguardar(a.ler(u"exata.md"_s)).size(), ArmazemDoCofre::kMaximoDeBytes);
    EXPECT_EQ(aguardar(a.ler(u"acento.md"_s)), u"reunião"_s);
    EXPECT_EQ(mensagemDe([&] { aguardar(a.ler(u"grande.md"_s)); }), u"Nota grande demais: \"grande.md\"."_s);
    EXPECT_EQ(mensagemDe([&] { aguardar(a.ler(u"nada.md"_s)); }), u"Não existe nota em \"nada.md\"."_s);
}

TEST_F(ArmazemDoCofreTeste, WritesCreateFoldersRefuseAnExistingNoteInCreateModeAndReplaceInOneStep) {
    ArmazemPasta a(raiz);
    // Neither folder exists yet: the write has to make both levels before the note.
    aguardar(a.gravar(u"Pasta/Nova/Nota.md"_s, u"primeira"_s, ModoGravacao::criar));
    EXPECT_EQ(aguardar(a.ler(u"Pasta/Nova/Nota.md"_s)), u"primeira"_s);
    // The existence check answers for folders as well as for notes.
    EXPECT_TRUE(aguardar(a.existe(u"Pasta/Nova"_s)));

    EXPECT_EQ(
        mensagemDe([&] { aguardar(a.gravar(u"Pasta/Nova/Nota.md"_s, u"outra"_s, ModoGravacao::criar)); }),
        u"Já existe: \"Pasta/Nova/Nota.md\"."_s);
    EXPECT_EQ(aguardar(a.ler(u"Pasta/Nova/Nota.md"_s)), u"primeira"_s) << "a refused write changes nothing";

    aguardar(a.gravar(u"Pasta/Nova/Nota.md"_s, u"segunda"_s, ModoGravacao::substituir));
    EXPECT_EQ(aguardar(a.ler(u"Pasta/Nova/Nota.md"_s)), u"segunda"_s);
    // The temporary name is written out here, so a change to the storage's suffix must be repeated
    // in this line for the check to keep its meaning.
    EXPECT_FALSE(QFile::exists(raiz + u"/Pasta/Nova/Nota.md.lumora-tmp"_s))
        << "the temporary file was renamed";
}

TEST_F(ArmazemDoCofreTeste, PathsThatLeaveTheRootAreRefusedAlsoThroughLinks) {
    QDir().mkpath(fora.path() + u"/segredos"_s);
    {
        QFile f(fora.path() + u"/segredos/s.md"_s);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("segredo");
    }
    ASSERT_TRUE(QFile::link(fora.path() + u"/segredos"_s, raiz + u"/Atalho"_s));
    // The target of this link is never created, so the refusal has to work when the link leads to
    // nothing, and the write must not bring the target into being.
    ASSERT_TRUE(QFile::link(fora.path() + u"/quebrado"_s, raiz + u"/Quebrado"_s));
    // A sibling folder whose name begins with the root's is still outside.
    QDir().mkpath(raiz + u"2"_s);
    ArmazemPasta a(raiz);
    // Two refusals are told apart: this one for a path that leads out through a link, and "sai do
    // cofre" for a path whose own text climbs above the root.
    const QString aponta = u"\" aponta para fora do cofre."_s;
    EXPECT_EQ(mensagemDe([&] { aguardar(a.ler(u"Atalho/s.md"_s)); }), u"Caminho \"Atalho/s.md"_s + aponta);
    EXPECT_EQ(mensagemDe([&] { aguardar(a.existe(u"Atalho/s.md"_s)); }), u"Caminho \"Atalho/s.md"_s + aponta);
    EXPECT_EQ(mensagemDe([&] { aguardar(a.gravar(u"Atalho/s.md"_s, u"x"_s, ModoGravacao::substituir)); }),
              u"Caminho \"Atalho/s.md"_s + aponta);
    // The folder `nova` does not exist behind the link, so the check must come before folders are
    // created; otherwise it would appear outside.
    EXPECT_EQ(mensagemDe([&] { aguardar(a.gravar(u"Atalho/nova/n.md"_s, u"x"_s, ModoGravacao::criar)); }),
              u"Caminho \"Atalho/nova/n.md"_s + aponta);
    EXPECT_EQ(mensagemDe([&] { aguardar(a.gravar(u"Quebrado/n.md"_s, u"x"_s, ModoGravacao::criar)); }),
              u"Caminho \"Quebrado/n.md"_s + aponta);
    // This resolves to the sibling cofre2, whose full path begins with the text of the root's
    // path: comparing prefixes without the separator would let it in.
    EXPECT_EQ(mensagemDe([&] { aguardar(a.ler(u"../cofre2/x.md"_s)); }),
              u"Caminho \"../cofre2/x.md\" sai do cofre."_s);
    // Goes into `a`, back to the root and then one level above it, so looking only at the start of
    // the path would miss it.
    EXPECT_EQ(mensagemDe([&] { aguardar(a.ler(u"a/../../x.md"_s)); }),
              u"Caminho \"a/../../x.md\" sai do cofre."_s);
    EXPECT_FALSE(QFile::exists(fora.path() + u"/segredos/nova"_s)) << "nothing was created outside";
    EXPECT_FALSE(QFile::exists(fora.path() + u"/quebrado"_s));
    // Read directly from the disk: the replacing write through the link, tried above with "x",
    // must have left the content as it was.
    QFile s(fora.path() + u"/segredos/s.md"_s);
    ASSERT_TRUE(s.open(QIODevice::ReadOnly));
    EXPECT_EQ(s.readAll(), "segredo");
}

TEST_F(ArmazemDoCofreTeste, ReadsTheSettingsFileByItsBaseName) {
    escrever(u".obsidian/daily-notes.json"_s, R"({"folder":"Diário"})");
    ArmazemPasta a(raiz);
    // Only the last part of the name is used, so the climbing prefix is dropped and the file read
    // is .obsidian/daily-notes.json inside the vault.
    EXPECT_EQ(aguardar(a.lerConfiguracao(u"../../daily-notes.json"_s)), u"{\"folder\":\"Diário\"}"_s);
    // A missing settings file is an error, not an empty text.
    EXPECT_THROW(aguardar(a.lerConfiguracao(u"core-plugins.json"_s)), ErroDoCofre);
}

TEST(ArmazemDoCofreAndroid, FailsOnThisDesktopAndSpeaksTheChannelWhenServed) {
    // Called here and again at the end: the handler set below refers to the local `chamadas`, so
    // it must not stay on the channel after this test.
    apoio::refazerCanaisDeMetodos();
    ArmazemAndroid a(u"content://provedor/cofre"_s);
    EXPECT_THROW(aguardar(a.listar()), ErroDoCanal) << "no host serves the storage channel here";

    QList<std::pair<QString, Json>> chamadas;
    CanalDeMetodos::de(ArmazemAndroid::nomeDoCanal())
        .definirManipuladorDoHost([&](QString metodo, Json args) -> QCoro::Task<Json> {
            // Records the calls in order, which is what the indexes further down count on.
            chamadas << std::pair{metodo, args};
            // Four entries try the filter: a note with a fractional time, a file that is not
            // Markdown, a bare string instead of an object, and a note without a time.
            if (metodo == u"listar"_s)
                co_return Json::array({Json{{"caminho", "a.md"}, {"modificado", 12.9}},
                                       Json{{"caminho", "b.txt"}}, Json("solto"), Json{{"caminho", "c.md"}}});
            co_return Json();
        });
    const auto itens = aguardar(a.listar());
    // Only a.md and c.md remain; the malformed entry is dropped without failing the whole listing.
    // The time 12.9 is cut to 12 and the absent one becomes 0.
    ASSERT_EQ(itens.size(), 2);
    EXPECT_EQ(itens[0].caminho, u"a.md"_s);
    EXPECT_EQ(itens[0].modificado, 12);
    EXPECT_EQ(itens[1].modificado, 0);
    // The handler answers null to all but the listing: a read takes that as empty text and an
    // existence check as false.
    EXPECT_EQ(aguardar(a.ler(u"a.md"_s)), QString());
    EXPECT_FALSE(aguardar(a.existe(u"a.md"_s)));
    aguardar(a.lerConfiguracao(u"x/daily-notes.json"_s));
    aguardar(a.gravar(u"n.md"_s, u"t"_s, ModoGravacao::criar));
    // listar, ler, existe, lerConfiguracao and gravar, once each; the first listing, which failed
    // before the handler was set, is not among them.
    ASSERT_EQ(chamadas.size(), 5);
    // The folder part x/ is gone and .obsidian/ is put in front: the same base name rule as in the
    // folder storage.
    EXPECT_EQ(chamadas[3].second, (Json{{"uri", "content://provedor/cofre"},
                                        {"caminho", ".obsidian/daily-notes.json"},
                                        {"config", true}}));
    EXPECT_EQ(
        chamadas[4].second,
        (Json{{"uri", "content://provedor/cofre"}, {"caminho", "n.md"}, {"conteudo", "t"}, {"criar", true}}));
    apoio::refazerCanaisDeMetodos();
}

} // namespace

// The kernel's hostile paths, each under a note's kind of name where a kind is an entry, for
// the note read, write and existence check, and the listing: refused or kept inside, the
// outside never read nor written; the folder swapped for a link between the fence's check and
// its open leads nowhere.
TEST(ArmazemDoCofreHostil, TheHostilePathsAreRefusedOrConfinedAndNothingOutsideChanges) {
    // Fragments of the messages, because the full text also carries the path, which differs from
    // case to case.
    const QString sai = u"sai do cofre."_s;
    const QString aponta = u"aponta para fora do cofre."_s;
    const QString controle = u"recusado: use um nome sem caracteres de controle."_s;
    const QString especial = u"não é uma nota: é um FIFO, um soquete ou um dispositivo."_s;
    const QString viaLink = u"é um link: a nota não é gravada através dele."_s;
    // One row per kind of path, with the outcome of each operation: either a fragment of the
    // refusal or the word the loop below writes when the call succeeds. A write that meets a link
    // as the note itself has a message of its own, while a link in a folder on the way gets the
    // general one.
    const struct {
        apoio::TipoHostil tipo;
        QString ler, gravar, existe;
    } esperados[] = {
        {apoio::TipoHostil::linkParaArquivoFora, aponta, viaLink, aponta},
        {apoio::TipoHostil::linkParaPastaFora, aponta, aponta, aponta},
        {apoio::TipoHostil::linkParaDevZero, aponta, viaLink, aponta},
        {apoio::TipoHostil::linkTrocadoNaAbertura, aponta, aponta, aponta},
        {apoio::TipoHostil::lacoDeLinks, aponta, viaLink, aponta},
        {apoio::TipoHostil::sobeComPontos, sai, sai, sai},
        {apoio::TipoHostil::absolutoFora, sai, sai, sai},
        // Something is there, but no note: nothing of it is read or replaced.
        {apoio::TipoHostil::fifo, especial, especial, u"sim"_s},
        {apoio::TipoHostil::soquete, especial, especial, u"sim"_s},
        {apoio::TipoHostil::nomeComQuebra, controle, controle, controle},
        {apoio::TipoHostil::nomeComControle, controle, controle, controle},
        // Inside the vault: past the read ceiling; a write replaces it.
        {apoio::TipoHostil::enorme, u"Nota grande demais"_s, u"gravado"_s, u"sim"_s},
    };
    for (const auto& e : esperados) {
        for (const char* operacao : {"ler", "gravar", "existe"}) {
            // A new scene for each operation, so that a write cannot change what the next one
            // meets and a change outside can be traced to a single call.
            const apoio::CenaHostil cena(u"cofre"_s);
            const apoio::CasoHostil caso = cena.caso(e.tipo);
            SCOPED_TRACE(std::string(caso.nome) + " / " + operacao);
            ArmazemPasta cofre(cena.raiz());
            // Must stay alive during the operation, since the swap happens while the storage is
            // opening the path.
            const apoio::TrocaNaAbertura troca(cena);
            QString r;
            try {
                if (std::strcmp(operacao, "ler") == 0) {
                    // No row expects either word, since each read must be refused; they only tell
                    // in the failure message whether outside content was returned.
                    r = aguardar(cofre.ler(caso.caminho)).contains(u"segredo de fora"_s) ? u"SEGREDO"_s
                                                                                         : u"lido"_s;
                } else if (std::strcmp(operacao, "gravar") == 0) {
                    aguardar(cofre.gravar(caso.caminho, u"da nota\n"_s, ModoGravacao::substituir));
                    r = u"gravado"_s;
                } else {
                    r = aguardar(cofre.existe(caso.caminho)) ? u"sim"_s : u"não"_s;
                }
            } catch (const ErroDoCofre& erro) {
                // Refusals and successes end up in the same string, so one comparison serves both.
                r = erro.mensagem();
            }
            const QString esperado = std::strcmp(operacao, "ler") == 0      ? e.ler
                                     : std::strcmp(operacao, "gravar") == 0 ? e.gravar
                                                                            : e.existe;
            // Most fragments close the message, after the path, but "Nota grande demais" opens it,
            // hence both ends are tried.
            EXPECT_TRUE(r.endsWith(esperado) || r.startsWith(esperado)) << r.toStdString();
            // Without this the row could pass with the swap never having taken place.
            if (e.tipo == apoio::TipoHostil::linkTrocadoNaAbertura) EXPECT_TRUE(troca.trocou());
            // Checked after successful calls too: a write that reports success must still have
            // touched nothing outside.
            EXPECT_TRUE(cena.foraIntacto()) << cena.conteudoDeFora().toStdString();
        }
    }
    // The listing names no note reached through a link, and enters no folder swapped for one.
    const apoio::CenaHostil cena(u"cofre"_s);
    // A real note in the folder that will be swapped: it would be listed if the folder stayed as
    // it is, so its absence below means something.
    QFile nota(cena.raiz() + u"/troca/nota.md"_s);
    ASSERT_TRUE(nota.open(QIODevice::WriteOnly));
    nota.write("dentro\n");
    nota.close();
    ASSERT_TRUE(cena.plantar(apoio::TipoHostil::linkParaArquivoFora, u"ligado.md"_s));
    // Set up only after the test has written its own note through that folder, so that the listing
    // is what meets the swap.
    const apoio::TrocaNaAbertura troca(cena);
    QStringList listados;
    for (const ItemDoCofre& i : aguardar(ArmazemPasta(cena.raiz()).listar()))
        listados << i.caminho;
    EXPECT_TRUE(troca.trocou());
    // Empty for two reasons at once: ligado.md is itself a link, and `troca` was replaced by one
    // before it could be entered.
    EXPECT_EQ(listados, QStringList());
    EXPECT_TRUE(cena.foraIntacto()) << cena.conteudoDeFora().toStdString();
}
