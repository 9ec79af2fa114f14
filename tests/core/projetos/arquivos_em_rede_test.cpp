// The file facade on a folder that another device shares, against a loopback stand-in of
// that device: reads cut at 400 KB without fetching the rest, the byte-order mark, listing
// order, a model's write in the old file's format, paths kept inside the project before
// anything is asked of the device, the search held to the local rules, and undo.

#include "apoio/acesso_do_processo.h"
#include "apoio/executor_de_teste.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/checkpoints/acesso_do_projeto.h"
#include "core/ferramentas/ferramentas.h"
#include "core/pasta_rede/cliente_de_pasta.h"
#include "core/permissoes/permissoes_apoio.h"
#include "core/projetos/arquivos_do_projeto.h"
#include "core/projetos/pasta_compartilhada.h"

#include "apoio/aparelho_que_compartilha.h"
#include "apoio/repositorio_git.h"
#include "core/app_state/servicos.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;
using namespace permissoes_teste;

namespace {

// Runs the facade against a loopback device that serves a folder on this same disk. Tests can
// therefore check a result twice: in the bytes under raiz, and in the requests the device
// recorded. The second check matters because the bytes alone cannot tell a network write from a
// direct local one.
class FachadaEmRede : public PermissoesTeste {
protected:
    void SetUp() override {
        PermissoesTeste::SetUp();
        pessoa.instalar();
        // The project sits one level below the temporary folder, so a path that climbs out with
        // ".." lands where a test can look for it and where it is still cleaned up. The suffix is
        // added after resolving because canonicalFilePath() is empty for a path that does not
        // exist yet.
        raiz = QFileInfo(pasta.path()).canonicalFilePath() + u"/comp"_s;
        QDir().mkpath(raiz);
        // The device must be running before the project is filled in, since the port and the
        // impressao are taken from it. The key given here has to equal projeto.ficha below.
        aparelho = std::make_unique<apoio::AparelhoQueCompartilha>(raiz, u"chave-do-teste-1"_s);
        projeto.nome = u"comp"_s;
        projeto.onde = u"rede"_s;
        projeto.host = u"127.0.0.1"_s;
        projeto.porta = aparelho->porta();
        projeto.caminho = raiz;
        projeto.ficha = u"chave-do-teste-1"_s;
        projeto.impressao = QString::fromLatin1(aparelho->impressao());
        // Opens the files door so that the tests meet the network rules and not a permission
        // refusal.
        aguardar(p().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));
    }
    void TearDown() override {
        // Closes the project's client while the device is still alive; aparelho is destroyed after
        // TearDown has finished.
        servicos::pastasEmRede().fechar(projeto.nome);
        PermissoesTeste::TearDown();
    }
    // Reads the disk directly, past the facade and the device. The marker keeps a missing file
    // apart from an empty one.
    QByteArray bytesDe(const QString& relativo) {
        QFile f(raiz + u'/' + relativo);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
    }
    // Writes as the model and returns the refusal's message, or an empty string when the write
    // went through. Errors of a type other than ErroDeEstado escape and fail the test.
    QString gravarPelaIa(const QString& caminho, const QString& texto) {
        arquivos_do_projeto::OpcoesDeGravacaoDoProjeto opcoes;
        opcoes.porIA = true;
        try {
            aguardar(arquivos_do_projeto::gravar(Zona{}, caminho, texto, projeto, opcoes));
        } catch (const ErroDeEstado& e) {
            return e.mensagem();
        }
        return {};
    }
    QTemporaryDir pasta;
    QString raiz;
    Projeto projeto;
    Pessoa pessoa;
    // Declared after pasta, so it is destroyed first and the device is gone before the folder it
    // serves is deleted.
    std::unique_ptr<apoio::AparelhoQueCompartilha> aparelho;
};

} // namespace

TEST_F(FachadaEmRede, ReadsAndListingComeFromTheDevice) {
    struct Caso {
        const char* nome;
        QByteArray bytes;
        bool cortado;
    };
    // The two sizes sit on either side of the limit: 409,600 bytes come back whole with no note,
    // while 409,601 lose one byte and gain the note.
    const QList<Caso> casos{
        {"exactly the limit", QByteArray(409'600, 'a'), false},
        {"one byte more", QByteArray(409'601, 'a'), true},
    };
    for (const Caso& c : casos) {
        apoio::escreverArquivo(raiz + u"/f.txt"_s, c.bytes);
        EXPECT_EQ(aguardar(arquivos_do_projeto::ler(Zona{}, u"f.txt"_s, projeto, true)),
                  QString::fromLatin1(c.bytes.left(409'600)) +
                      (c.cortado ? u"\n\n[... arquivo cortado em 400 KB ...]"_s : QString()))
            << c.nome;
    }
    // One request for each of the two reads. It is an ASSERT because the next line indexes the
    // list, and that line shows that the device is given the full path, not the relative name.
    ASSERT_EQ(aparelho->pedidosEm(u"/ler"_s).size(), 2);
    EXPECT_EQ(aparelho->pedidosEm(u"/ler"_s)[0].c, raiz + u"/f.txt"_s);

    // A device that streams 5 MB for the file still gives only the first 400 KB and the note.
    aparelho->corpoDaLeitura = [](const QString&) { return QByteArray(5 * 1024 * 1024, 'b'); };
    EXPECT_EQ(aguardar(arquivos_do_projeto::ler(Zona{}, u"f.txt"_s, projeto, true)),
              QString(409'600, u'b') + u"\n\n[... arquivo cortado em 400 KB ...]"_s);
    // Unlike ler, this call does not hand back a shortened file: past the limit of 1,000 bytes it
    // sets the flag and leaves the bytes empty.
    const auto limitado = aguardar(arquivos_do_projeto::lerBytesAte(Zona{}, u"f.txt"_s, projeto, true, 1'000));
    EXPECT_TRUE(limitado.grandeDemais);
    EXPECT_TRUE(limitado.bytes.isEmpty());
    // Puts the device back to serving the real files, which the reads below depend on.
    aparelho->corpoDaLeitura = nullptr;

    // The text read drops the three-byte mark, while lerBytes must return all seven bytes as they
    // are on disk.
    apoio::escreverArquivo(raiz + u"/bom.txt"_s, "\xEF\xBB\xBFol\xC3\xA1");
    EXPECT_EQ(aguardar(arquivos_do_projeto::ler(Zona{}, u"bom.txt"_s, projeto, true)), u"olá");
    EXPECT_EQ(aguardar(arquivos_do_projeto::lerBytes(Zona{}, u"bom.txt"_s, projeto, true)),
              QByteArray("\xEF\xBB\xBFol\xC3\xA1"));
    EXPECT_TRUE(aguardar(arquivos_do_projeto::existe(Zona{}, u"bom.txt"_s, projeto, true)));
    EXPECT_FALSE(aguardar(arquivos_do_projeto::existe(Zona{}, u"nada.txt"_s, projeto, true)));
    try {
        aguardar(arquivos_do_projeto::ler(Zona{}, u"nada.txt"_s, projeto, true));
        // Reached if the read returns instead of throwing; without it a missing exception would
        // pass silently.
        ADD_FAILURE() << "a missing file was read";
    } catch (const ErroDeEstado& e) {
        EXPECT_EQ(e.mensagem(), u"Arquivo não encontrado: "_s + raiz + u"/nada.txt"_s);
    }

    apoio::escreverArquivo(raiz + u"/lista/b.txt"_s, "b");
    apoio::escreverArquivo(raiz + u"/lista/A.txt"_s, "a");
    QDir().mkpath(raiz + u"/lista/z"_s);
    QStringList nomes;
    for (const auto& item : aguardar(arquivos_do_projeto::listar(Zona{}, u"lista"_s, projeto, true)))
        nomes << item.nome + (item.pasta ? u"/"_s : QString());
    // "z" comes first although its name sorts last, because folders go before files.
    EXPECT_EQ(nomes, (QStringList{u"z/"_s, u"A.txt"_s, u"b.txt"_s}));
    // The kind of each item arrives with the one listing, with no further request to /listar.
    EXPECT_EQ(aparelho->pedidosEm(u"/listar"_s).size(), 1);
}

TEST_F(FachadaEmRede, AModelsWritesAndEditsGoToTheDeviceAndStayInsideTheProject) {
    // The old file has a byte-order mark and CRLF line ends, and the model's text has neither.
    apoio::escreverArquivo(raiz + u"/crlf.txt"_s, "\xEF\xBB\xBFx\r\ny\r\n");
    EXPECT_EQ(gravarPelaIa(u"crlf.txt"_s, u"a\nb"_s), QString());
    // The mark is kept and "\n" becomes "\r\n", but the old file's final line end is not added
    // back. The literal is split because "a" is a hex digit and would join the escape before it.
    EXPECT_EQ(bytesDe(u"crlf.txt"_s), QByteArray("\xEF\xBB\xBF" "a\r\nb"));
    EXPECT_EQ(aparelho->pedidosEm(u"/gravar"_s).size(), 1);

    // The text to find is matched in the file's content, and the mark and the CRLF survive the
    // edit too.
    const auto feita = aguardar(arquivos_do_projeto::editar(Zona{}, u"crlf.txt"_s, u"b"_s, u"c"_s, {}, projeto, false));
    EXPECT_EQ(feita.trocas, 1);
    EXPECT_EQ(bytesDe(u"crlf.txt"_s), QByteArray("\xEF\xBB\xBF" "a\r\nc"));

    // Out of the project, or into its git folder: refused before the device is asked.
    aparelho->pedidos();
    // The count is taken before the three refusals and must not move, which proves that the path
    // is checked on this side.
    const qsizetype antes = aparelho->pedidos().size();
    EXPECT_EQ(gravarPelaIa(u"../fora.txt"_s, u"x"_s), u"A operação precisa ficar dentro do projeto."_s);
    EXPECT_EQ(gravarPelaIa(u"/etc/passwd"_s, u"x"_s), u"A operação precisa ficar dentro do projeto."_s);
    EXPECT_EQ(gravarPelaIa(u".git/config"_s, u"x"_s),
              u"Por segurança, a IA não grava dentro da pasta .git do projeto."_s);
    EXPECT_EQ(aparelho->pedidos().size(), antes);
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(raiz).path() + u"/fora.txt"_s));

    // A device that declares a file of 10 GB is not read for the write's state, nor written.
    aparelho->tamanhoDeclarado = 10'000'000'000LL;
    // The file really holds seven bytes, so the refusal rests on the size the device declares:
    // 10,000,000,000 against a limit of 268,435,456.
    EXPECT_EQ(gravarPelaIa(u"crlf.txt"_s, u"z"_s),
              u"O arquivo no outro aparelho passa de 256 MiB; não o leio inteiro: "_s + raiz + u"/crlf.txt"_s);
    aparelho->tamanhoDeclarado.reset();
    EXPECT_EQ(bytesDe(u"crlf.txt"_s), QByteArray("\xEF\xBB\xBF" "a\r\nc"));

    // A device that says it received fewer bytes: the write is not reported done.
    aparelho->bytesGravadosDeclarados = 1;
    EXPECT_EQ(gravarPelaIa(u"novo.txt"_s, u"abc"_s),
              u"A gravação não chegou inteira ao outro aparelho: "_s + raiz + u"/novo.txt."_s);
    aparelho->bytesGravadosDeclarados.reset();

    apoio::escreverArquivo(raiz + u"/apagar.txt"_s, "x");
    aguardar(arquivos_do_projeto::remover(Zona{}, u"apagar.txt"_s, projeto, {}));
    EXPECT_FALSE(QFileInfo::exists(raiz + u"/apagar.txt"_s));
    // The same call that removed the file must refuse a folder, even an empty one.
    QDir().mkpath(raiz + u"/pasta"_s);
    try {
        aguardar(arquivos_do_projeto::remover(Zona{}, u"pasta"_s, projeto, {}));
        ADD_FAILURE() << "a folder was removed";
    } catch (const ErroDeEstado& e) {
        EXPECT_EQ(e.mensagem(), u"Só é seguro remover arquivos, não pastas: "_s + raiz + u"/pasta"_s);
    }

    // Without a key there is no client: nothing reaches the device, nothing is read here.
    Projeto semChave = projeto;
    // A copy loses its key, so the fixture's own project keeps working.
    semChave.ficha.clear();
    try {
        aguardar(arquivos_do_projeto::ler(Zona{}, u"crlf.txt"_s, semChave, true));
        ADD_FAILURE() << "a folder without a client was read";
    } catch (const ErroDeEstado& e) {
        EXPECT_EQ(e.mensagem(), u"Sem ligação com o outro aparelho."_s);
    }
}

TEST_F(FachadaEmRede, TheSearchKeepsTheLocalRulesAndUndoWritesBackThroughTheDevice) {
    // Two files should match "*.txt" and three more sit in folders that the search skips.
    // "src/vendor" shows that such a folder is skipped below the root as well.
    apoio::escreverArquivo(raiz + u"/a.txt"_s, "a");
    apoio::escreverArquivo(raiz + u"/src/B.TXT"_s, "b");
    apoio::escreverArquivo(raiz + u"/node_modules/m.txt"_s, "m");
    apoio::escreverArquivo(raiz + u"/.venv/v.txt"_s, "v");
    apoio::escreverArquivo(raiz + u"/src/vendor/w.txt"_s, "w");
    apoio::escreverArquivo(raiz + u"/src/nota.md"_s, "n");
    auto r = aguardar(arquivos_do_projeto::encontrar(Zona{}, u"*.txt"_s, std::nullopt, projeto));
    // A pattern without a slash matches names at any depth, and "B.TXT" shows that case is
    // ignored.
    EXPECT_EQ(r.caminhos, (QStringList{u"a.txt"_s, u"src/B.TXT"_s}));
    EXPECT_TRUE(r.aviso.isEmpty());
    // A pattern with a slash is matched against the path relative to the project.
    r = aguardar(arquivos_do_projeto::encontrar(Zona{}, u"src/*.md"_s, std::nullopt, projeto));
    EXPECT_EQ(r.caminhos, QStringList{u"src/nota.md"_s});
    // There are 50 files more than the limit of 200. They end in ".log" so that the earlier files
    // stay out of the result, and the equal width of the numbers makes "f1000" the first by name.
    for (int i = 0; i < 250; ++i)
        apoio::escreverArquivo(raiz + u"/muitos/f"_s + QString::number(1000 + i) + u".log"_s, "x");
    r = aguardar(arquivos_do_projeto::encontrar(Zona{}, u"*.log"_s, std::nullopt, projeto));
    EXPECT_EQ(r.caminhos.size(), 200);
    EXPECT_EQ(r.caminhos.first(), u"muitos/f1000.log"_s);
    EXPECT_EQ(r.aviso, u"Parei nos primeiros 200 arquivos; pode haver mais."_s);

    // Undo of a turn on the device: the before-bytes go back through the same client.
    const QString arquivo = raiz + u"/a.txt"_s;
    // Records "a" as the bytes before the turn. The file is then changed directly on disk and the
    // new bytes are recorded as the turn's result, so the checkpoint agrees with the disk when the
    // restore begins.
    CheckpointDoTurno c = Checkpoints::guardarAntes(std::nullopt, "a", arquivo, true, u"turno-rede"_s);
    apoio::escreverArquivo(arquivo, "depois");
    Checkpoints::guardarDepois(c, arquivo, "depois");
    const AcessoAosArquivos acesso =
        acesso_do_projeto::paraDesfazer(apoio::acessoDoProcesso(), Zona{}, projeto);
    // The restored bytes would look the same if they had been written locally, so one more request
    // to /gravar is the proof that the undo went through the device.
    const qsizetype gravacoes = aparelho->pedidosEm(u"/gravar"_s).size();
    const ResultadoDeRestauracao restaurado = aguardar(Checkpoints::restaurarEm(acesso, c, OpcoesDeRestauracao{}));
    EXPECT_EQ(restaurado.restaurados, QStringList{arquivo});
    EXPECT_EQ(bytesDe(u"a.txt"_s), "a");
    EXPECT_EQ(aparelho->pedidosEm(u"/gravar"_s).size(), gravacoes + 1);
}

TEST_F(FachadaEmRede, FoldersAndFilesAreMadeMovedAndTrashedOnTheDevice) {
    const QString pastaNova = aguardar(arquivos_do_projeto::criarPasta(Zona{}, raiz, u"src"_s, projeto));
    EXPECT_EQ(pastaNova, raiz + u"/src"_s);
    // Uses the full path returned by criarPasta as the parent, so that result must be fit to pass
    // straight back in.
    const QString arquivo = aguardar(arquivos_do_projeto::criarArquivo(Zona{}, pastaNova, u"a.txt"_s, projeto));
    EXPECT_TRUE(QFileInfo(raiz + u"/src/a.txt"_s).isFile());
    EXPECT_EQ(aparelho->pedidosEm(u"/criar-pasta"_s).size(), 1);
    EXPECT_EQ(aparelho->pedidosEm(u"/criar-arquivo"_s).size(), 1);

    // Accepts a task of any result type, since the result is dropped, and returns the error's
    // message. The fallback text differs from the messages expected below, so a call that wrongly
    // succeeds fails its comparison.
    const auto falha = [](auto tarefa) {
        try {
            aguardar(std::move(tarefa));
        } catch (const ErroDeEstado& e) {
            return e.mensagem();
        }
        return u"(sem erro)"_s;
    };
    EXPECT_EQ(falha(arquivos_do_projeto::criarArquivo(Zona{}, pastaNova, u"a.txt"_s, projeto)),
              u"Já existe um item com esse nome."_s);
    // The destination "src/old" lies inside the folder being moved.
    EXPECT_EQ(falha(arquivos_do_projeto::mover(Zona{}, u"src"_s, true, u"src/old"_s, projeto)),
              u"Uma pasta não pode ser movida para dentro dela mesma."_s);
    EXPECT_EQ(falha(arquivos_do_projeto::moverParaLixeira(Zona{}, raiz, true, projeto)),
              u"A pasta raiz do projeto é protegida."_s);
    EXPECT_EQ(falha(arquivos_do_projeto::criarPasta(Zona{}, raiz + u"/.."_s, u"fora"_s, projeto)),
              u"A operação precisa ficar dentro do projeto."_s);
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(raiz).path() + u"/fora"_s));

    const QString renomeado = aguardar(arquivos_do_projeto::renomear(Zona{}, arquivo, false, u"b.txt"_s, projeto));
    EXPECT_EQ(renomeado, raiz + u"/src/b.txt"_s);
    EXPECT_TRUE(QFileInfo(raiz + u"/src/b.txt"_s).isFile());
    // Renaming uses the device's move route. The count of one also shows that the refused move
    // above was not sent.
    EXPECT_EQ(aparelho->pedidosEm(u"/mover"_s).size(), 1);

    const QString naLixeira = aguardar(arquivos_do_projeto::moverParaLixeira(Zona{}, renomeado, false, projeto));
    const QString nome = QFileInfo(naLixeira).fileName();
    EXPECT_EQ(QFileInfo(naLixeira).path(), raiz + u"/.lumora-trash"_s);
    // Trashed names have the form number, dash, old name. Splitting at the first dash leaves any
    // dash in the old name untouched.
    const qsizetype traco = nome.indexOf(u'-');
    bool numero = false;
    nome.left(traco).toLongLong(&numero);
    EXPECT_TRUE(numero && nome.mid(traco + 1) == u"b.txt") << nome.toStdString();
    EXPECT_TRUE(QFileInfo(naLixeira).isFile());
    EXPECT_FALSE(QFileInfo::exists(renomeado));
}

// The projects wing reaches a shared folder only through the source the network-folder wing
// installs at start-up: without one a network project is refused, nothing reaches the device,
// and the same project works again once the source is back.
TEST_F(FachadaEmRede, WithoutTheInstalledSourceANetworkProjectIsRefusedAndTheDeviceUntouched) {
    apoio::escreverArquivo(raiz + u"/a.txt"_s, "a");
    // Holds the source that instalarFonte({}) hands back and reinstalls it on leaving the test,
    // also when an ASSERT returns early. Without it the tests that follow would find no source.
    struct Devolver {
        PastaCompartilhada::Fonte fonte;
        ~Devolver() {
            if (fonte) PastaCompartilhada::instalarFonte(std::move(fonte));
        }
    } devolver{PastaCompartilhada::instalarFonte({})};
    EXPECT_FALSE(PastaCompartilhada::de(projeto));

    const auto falha = [](auto tarefa) {
        try {
            aguardar(std::move(tarefa));
        } catch (const ErroDeEstado& e) {
            return e.mensagem();
        }
        return u"(sem erro)"_s;
    };
    const QString semLigacao = u"Sem ligação com o outro aparelho."_s;
    EXPECT_EQ(falha(arquivos_do_projeto::ler(Zona{}, u"a.txt"_s, projeto, true)), semLigacao);
    EXPECT_EQ(falha(arquivos_do_projeto::listar(Zona{}, raiz, projeto)), semLigacao);
    EXPECT_EQ(gravarPelaIa(u"a.txt"_s, u"b"_s), semLigacao);
    EXPECT_EQ(falha(arquivos_do_projeto::criarPasta(Zona{}, raiz, u"src"_s, projeto)), semLigacao);
    EXPECT_EQ(falha(arquivos_do_projeto::moverParaLixeira(Zona{}, raiz + u"/a.txt"_s, false, projeto)),
              semLigacao);
    // Covers the whole test so far, setup included: none of the refused calls got as far as the
    // device.
    EXPECT_TRUE(aparelho->pedidos().isEmpty());
    EXPECT_EQ(bytesDe(u"a.txt"_s), "a");
    EXPECT_FALSE(QFileInfo::exists(raiz + u"/src"_s));

    // The exchange leaves devolver.fonte empty, so the destructor skips its reinstall. A plain
    // move would not guarantee that, as a moved-from function has an unspecified state.
    PastaCompartilhada::instalarFonte(std::exchange(devolver.fonte, {}));
    ASSERT_TRUE(PastaCompartilhada::de(projeto));
    EXPECT_EQ(aguardar(arquivos_do_projeto::ler(Zona{}, u"a.txt"_s, projeto, true)), u"a"_s);
}

TEST_F(FachadaEmRede, TrashingOnTheDeviceRemovesItsOldFilesButNoFolder) {
    // One day is 86,400,000,000 microseconds, more than 32 bits can hold, hence the LL on the
    // first factor.
    constexpr qint64 kDiaUs = 24LL * 3600 * 1'000'000;
    const qint64 agora = relogio::agoraUs();
    // One day past the limit for velho and one day short of it for recente, so the time the test
    // takes cannot tip either over.
    const QString velho = QString::number(agora - (arquivos_do_projeto::kDiasNaLixeira + 1) * kDiaUs);
    const QString recente = QString::number(agora - (arquivos_do_projeto::kDiasNaLixeira - 1) * kDiaUs);
    const QString lixeira = raiz + u"/.lumora-trash/"_s;
    // An old file that must go, an old folder and a recent file that must stay, a name with no
    // number that must stay, and "a.txt", which goes in the project root as the file to be
    // trashed.
    for (const QString& nome : QStringList{velho + u"-velho.txt"_s, velho + u"-pasta/dentro.c"_s,
                                           recente + u"-novo.txt"_s, u"notas.txt"_s, u"a.txt"_s}) {
        const QString c = nome == u"a.txt" ? raiz + u"/a.txt"_s : lixeira + nome;
        QDir().mkpath(QFileInfo(c).path());
        QFile f(c);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A link in the trash to a folder of the project: the link goes, the folder stays.
    QDir().mkpath(raiz + u"/fica"_s);
    ASSERT_TRUE(QFile::link(raiz + u"/fica"_s, lixeira + velho + u"-atalho"_s));

    // The clean-up is not called by itself; it happens as part of moving a file to the trash.
    const QString movido = aguardar(arquivos_do_projeto::moverParaLixeira(Zona{}, raiz + u"/a.txt"_s, false, projeto));
    // Hidden and System widen the listing so that a leftover link would show up even if it were
    // broken.
    EXPECT_EQ(QDir(lixeira).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                      QDir::Name),
              (QStringList{velho + u"-pasta"_s, recente + u"-novo.txt"_s, QFileInfo(movido).fileName(),
                           u"notas.txt"_s}));
    EXPECT_TRUE(QFileInfo(raiz + u"/fica"_s).isDir());
    // One request for the old file and one for the link; the old folder is not asked to be
    // removed.
    EXPECT_EQ(aparelho->pedidosEm(u"/remover"_s).size(), 2);
}

TEST_F(FachadaEmRede, TheProjectsInstructionsAreReadFromTheDevice) {
    // The executor is not a member of this fixture, so it is reset here to keep what earlier tests
    // left in it out of this one.
    apoio::reiniciarExecutorDeTeste();
    apoio::escreverArquivo(raiz + u"/LUMORA.md"_s, "\xEF\xBB\xBFuse tabs");
    EXPECT_EQ(aguardar(apoio::executorDeTeste().instrucoesDoProjetoRemoto(Zona{}, projeto, u"c1"_s, true)),
              u"# Instruções da raiz do projeto\nuse tabs"_s);
    EXPECT_FALSE(aparelho->pedidosEm(u"/ler"_s).isEmpty());
    // A reader never leaves the project, whatever name it is given.
    const Ferramentas::LeitorRemoto ler = apoio::executorDeTeste().leitorDoLugar(Zona{}, projeto, u"c1"_s);
    ASSERT_TRUE(ler);
    // The outside file is created first, so the empty answer below is a refusal and not a missing
    // file.
    apoio::escreverArquivo(QFileInfo(raiz).path() + u"/fora.md"_s, "fora");
    EXPECT_EQ(aguardar(ler(u"../fora.md"_s)), std::nullopt);
    EXPECT_EQ(aguardar(ler(u"LUMORA.md"_s)), u"use tabs"_s);

    Projeto semChave = projeto;
    semChave.ficha.clear();
    // Without a key the reader itself is empty and the instructions come back empty, with no error
    // thrown.
    EXPECT_FALSE(apoio::executorDeTeste().leitorDoLugar(Zona{}, semChave, u"c1"_s));
    EXPECT_TRUE(aguardar(apoio::executorDeTeste().instrucoesDoProjetoRemoto(Zona{}, semChave, u"c1"_s, true))
                    .isEmpty());
}

// The project's memory file lives on the device that shares the folder: read, added to after
// one blank line and rewritten there, never in a local copy.
TEST_F(FachadaEmRede, TheMemoryToolReadsAndWritesTheSharedFoldersOwnFile) {
    apoio::reiniciarExecutorDeTeste();
    // Calls the tool with the network project set in its options, which is what ties the call to
    // the shared folder.
    const auto memoria = [&](const Json& argumentos) {
        OpcoesDaChamada o;
        o.projeto = projeto;
        return aguardar(
            apoio::executorDeTeste().executar(Zona{}, u"memoria_do_projeto"_s, argumentos, u"c1"_s, o));
    };
    // No arguments and no memory file: the call still succeeds, and the label says that there is
    // no memory yet.
    Acao a = memoria(Json::object());
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(a.rotulo, u"Projeto sem memória"_s);

    // Ends in two blank lines on purpose. Appending must reduce them to the one blank line before
    // the new text and close the file with a line end.
    apoio::escreverArquivo(raiz + u"/LUMORA.md"_s, "# Comp\nRegra A.\n\n\n");
    a = memoria(Json{{"acao", "acrescentar"}, {"texto", "Regra B."}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(bytesDe(u"LUMORA.md"_s), "# Comp\nRegra A.\n\nRegra B.\n");
    a = memoria(Json{{"acao", "ler"}});
    EXPECT_EQ(a.saida, u"# Comp\nRegra A.\n\nRegra B.\n"_s);
    // This action replaces the whole file, and the text sent without a line end gains one.
    a = memoria(Json{{"acao", "escrever"}, {"texto", "Só isto."}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(bytesDe(u"LUMORA.md"_s), "Só isto.\n");
    // The write went to the device's route for the file itself.
    const bool pelaRede = std::any_of(aparelho->pedidos().cbegin(), aparelho->pedidos().cend(), [&](const auto& p) {
        return p.rota == u"/gravar"_s && p.c == raiz + u"/LUMORA.md"_s;
    });
    EXPECT_TRUE(pelaRede);
    apoio::reiniciarExecutorDeTeste();
}
