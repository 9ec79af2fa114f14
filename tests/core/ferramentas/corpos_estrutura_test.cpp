// Folders, copies, moves and downloads through the real executor on a real temporary
// project; downloads from a loopback stand-in that plays a public site through the page
// fence's connector seam.

#include "core/ferramentas/corpos_estrutura.h"

#include "apoio/acesso_do_processo.h"
#include "apoio/executor_de_teste.h"
#include "apoio/servidor_simulado.h"
#include "confinamento_apoio.h"
#include "core/ferramentas/ferramentas.h"
#include "core/ferramentas/leitor_de_pagina.h"
#include "core/permissoes/permissoes_apoio.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace permissoes_teste;

namespace {

// Runs the file tools on a temporary folder, with a local server behind every site name. All calls
// in a test belong to one turn and pass the same checkpoint along, so a test can inspect or
// restore what was kept for undo.
class CorposDeEstrutura : public PermissoesTeste {
protected:
    void SetUp() override {
        PermissoesTeste::SetUp();
        apoio::reiniciarExecutorDeTeste();
        pessoa.instalar();
        // The tools' messages are compared with this path in full, so links in the temporary
        // folder's own path have to be resolved first.
        raiz = QFileInfo(pasta.path()).canonicalFilePath();
        projeto.nome = u"site"_s;
        projeto.caminho = raiz;
        // Every public name is the stand-in on loopback.
        LeitorDePagina::definirRedeParaTeste(
            {[](QString) { return QList<QHostAddress>{QHostAddress(u"93.184.216.34"_s)}; },
             [porta = site.porta()](QHostAddress, quint16) {
                 // Ignores the address it is given. The page fence judges the public address from
                 // the resolver above, while the connection itself goes to the local server's
                 // port.
                 return std::pair{QHostAddress::LocalHost, porta};
             }});
    }
    void TearDown() override {
        // The seam outlives the fixture and points at the port of `site`, which is destroyed with
        // it, so it has to be cleared here.
        LeitorDePagina::definirRedeParaTeste({});
        apoio::reiniciarExecutorDeTeste();
        PermissoesTeste::TearDown();
    }
    Acao rodar(const QString& nome, const Json& argumentos) {
        OpcoesDaChamada o;
        o.projeto = projeto;
        o.projetoEsperado = projeto.nome;
        o.turnoId = u"turno-1"_s;
        // Hands in what earlier calls kept, and the callback below stores the updated version.
        // Without this round trip a second call would start from nothing, and the undo test could
        // not find both of its moves in one checkpoint.
        o.checkpoint = checkpoint;
        o.aoAtualizarCheckpoint = [this](CheckpointDoTurno c) -> QCoro::Task<> {
            checkpoint = std::move(c);
            co_return;
        };
        return aguardar(apoio::executorDeTeste().executar(Zona{}, nome, argumentos, u"c1"_s, o));
    }
    // At the default level folders and moves are refused and copies ask; tests that are about
    // something else open the door first.
    void liberarArquivos() { aguardar(p().definir(Zona{}, Capacidade::arquivos, Permissao::permitir)); }
    // Creates the missing parent folders. A failed ASSERT here leaves only this helper, not the
    // test that called it.
    void escrever(const QString& relativo, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(QDir(raiz).filePath(relativo)).path());
        QFile f(QDir(raiz).filePath(relativo));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The marker tells a missing file from an empty one, which would read as "".
    QByteArray ler(const QString& relativo) const {
        QFile f(QDir(raiz).filePath(relativo));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
    }
    static apoio::Roteiro binario(const QByteArray& corpo, const QByteArray& tipo = "image/png") {
        apoio::Roteiro r;
        r.tipo = tipo;
        r.corpo = corpo;
        return r;
    }

    // Ready before SetUp runs, which needs its port for the connector.
    apoio::ServidorSimulado site;
    QTemporaryDir pasta;
    QString raiz;
    Projeto projeto;
    Pessoa pessoa;
    // Stays empty until a tool reports a checkpoint, so an empty value shows that nothing was kept
    // for undo.
    std::optional<CheckpointDoTurno> checkpoint;
};

TEST_F(CorposDeEstrutura, FoldersAndMovesNeedTheFilesDoorOpenWhileCopiesAsk) {
    escrever(u"a.txt"_s, "A");
    // The default level asks: folders and moves are refused outright, nothing asked.
    Acao a = rodar(u"criar_pasta"_s, Json{{"caminho", "docs/novos"}});
    EXPECT_FALSE(a.ok);
    EXPECT_TRUE(a.saida.contains(u"Criar pasta precisa de permissão de arquivos liberada."_s))
        << a.saida.toStdString();
    a = rodar(u"mover_arquivo"_s, Json{{"origem", "a.txt"}, {"destino", "b.txt"}});
    EXPECT_TRUE(a.saida.contains(u"Mover item precisa de permissão de arquivos liberada."_s))
        << a.saida.toStdString();
    // Prints the text of each unexpected question, which says more than a wrong count would.
    for (const auto& pergunta : pessoa.perguntas)
        ADD_FAILURE() << pergunta.texto.toStdString();
    EXPECT_TRUE(QFile::exists(raiz + u"/a.txt"_s));
    // A copy asks the files door like any write.
    pessoa.respostas = {true, true};
    a = rodar(u"copiar_arquivo"_s, Json{{"origem", "a.txt"}, {"destino", "c.txt"}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    // A single copy asks twice at this level, which is why two answers were prepared.
    EXPECT_EQ(pessoa.perguntas.size(), 2);
    EXPECT_EQ(a.rotulo, u"Copiou a.txt"_s);
    EXPECT_EQ(a.saida, u"Copiado: "_s + raiz + u"/c.txt (1 bytes)"_s);
    EXPECT_EQ(a.detalhe, raiz + u"/a.txt → "_s + raiz + u"/c.txt"_s);
    EXPECT_EQ(ler(u"c.txt"_s), "A");
}

// The steps share one folder tree and build on each other, so their order matters: docs/novos has
// to exist before the move into it, and docs has to be gone before the "não existe mais" case.
TEST_F(CorposDeEstrutura, CreatesCopiesAndMovesInsideTheProject) {
    liberarArquivos();
    escrever(u"docs/a.txt"_s, "A");
    escrever(u"b.txt"_s, "B");

    Acao a = rodar(u"criar_pasta"_s, Json{{"caminho", "docs/novos"}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(a.rotulo, u"Criou pasta novos"_s);
    EXPECT_EQ(a.saida, u"Pasta criada: "_s + raiz + u"/docs/novos"_s);
    EXPECT_TRUE(QFileInfo(raiz + u"/docs/novos"_s).isDir());
    a = rodar(u"criar_pasta"_s, Json{{"caminho", "docs/novos"}});
    EXPECT_TRUE(a.saida.contains(u"Já existe um item com esse nome."_s)) << a.saida.toStdString();

    // A copy onto something that exists fails before the source is read.
    a = rodar(u"copiar_arquivo"_s, Json{{"origem", "nao-existe.txt"}, {"destino", "b.txt"}});
    // The source is missing too, so this message also shows which of the two checks comes first.
    EXPECT_TRUE(a.saida.contains(u"Já existe algo no destino."_s)) << a.saida.toStdString();

    // The parent docs/novos exists, so the refusal can only be about moving a folder into itself.
    a = rodar(u"mover_arquivo"_s, Json{{"origem", "docs"}, {"destino", "docs/novos/docs"}});
    EXPECT_TRUE(a.saida.contains(u"Uma pasta não pode ser movida para dentro dela mesma."_s))
        << a.saida.toStdString();
    // The destination exists, but it is the source itself: this succeeds and changes nothing
    // instead of reporting a name clash.
    a = rodar(u"mover_arquivo"_s, Json{{"origem", "b.txt"}, {"destino", "b.txt"}});
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.saida, u"Movido: "_s + raiz + u"/b.txt → "_s + raiz + u"/b.txt"_s);
    a = rodar(u"mover_arquivo"_s, Json{{"origem", "docs/a.txt"}, {"destino", "b.txt"}});
    EXPECT_TRUE(a.saida.contains(u"Já existe um item com esse nome no destino."_s));
    // A move does not create the destination's parent folder, unlike a download, which creates
    // img/ in the download test.
    a = rodar(u"mover_arquivo"_s, Json{{"origem", "docs/a.txt"}, {"destino", "sumiu/a.txt"}});
    EXPECT_TRUE(a.saida.contains(u"A pasta de destino não existe mais."_s));
    // Renames the whole folder, contents included; from here on docs no longer exists.
    a = rodar(u"mover_arquivo"_s, Json{{"origem", "docs"}, {"destino", "arquivo"}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(a.rotulo, u"Moveu docs"_s);
    EXPECT_EQ(ler(u"arquivo/a.txt"_s), "A");
    a = rodar(u"mover_arquivo"_s, Json{{"origem", "docs"}, {"destino", "x"}});
    EXPECT_TRUE(a.saida.contains(u"O item não existe mais. Recarregue o projeto."_s));
    // A path that climbs out of the project is refused even with the files door open, and the
    // source stays in place.
    a = rodar(u"mover_arquivo"_s, Json{{"origem", "b.txt"}, {"destino", "../fora.txt"}});
    EXPECT_FALSE(a.ok);
    EXPECT_TRUE(QFile::exists(raiz + u"/b.txt"_s));

    // An absent argument is refused, never read as a name.
    for (const auto& [nome, argumentos] : QList<std::pair<QString, Json>>{
             {u"criar_pasta"_s, Json::object()}, {u"mover_arquivo"_s, Json{{"origem", "b.txt"}}}}) {
        a = rodar(nome, argumentos);
        EXPECT_FALSE(a.ok);
        EXPECT_TRUE(a.saida.contains(u"Informe o argumento"_s)) << a.saida.toStdString();
    }
    // A missing argument turned into text would have created an item called "null".
    EXPECT_FALSE(QFile::exists(raiz + u"/null"_s));
}

TEST_F(CorposDeEstrutura, AFolderWithALinkOrAFifoIsNotMovedAndNothingOfItsTargetIsKept) {
    liberarArquivos();
    // A second temporary folder, outside the project, holds the file that must never be kept.
    QTemporaryDir fora;
    const QString segredo = fora.filePath(u"segredo.txt"_s);
    {
        QFile f(segredo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("segredo de fora");
    }
    escrever(u"com-link/a.txt"_s, "A");
    // The link lies inside the project and its target outside. Keeping the folder for undo by
    // reading through it would copy the secret.
    ASSERT_TRUE(QFile::link(segredo, raiz + u"/com-link/chave.txt"_s));
    escrever(u"com-fila/a.txt"_s, "A");
    // Nobody ever writes to it: a read of it would wait for ever.
    ASSERT_EQ(::mkfifo(QFile::encodeName(raiz + u"/com-fila/fila"_s).constData(), 0600), 0);
    // One byte over what undo can keep. A move that could not be undone is refused instead of
    // being done without a way back.
    escrever(u"grande/a.bin"_s, QByteArray(Checkpoints::kLimiteDeBytes + 1, 'g'));
    const struct {
        const char* origem;
        QString motivo;
    } casos[] = {
        {"com-link", u"é um link ou um arquivo especial"_s},
        {"com-fila", u"é um link ou um arquivo especial"_s},
        {"grande", u"passa do tamanho que o desfazer guarda"_s},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.origem);
        const QString destino = QString::fromUtf8(c.origem) + u"-movida"_s;
        // Each folder is refused as a whole: an ordinary a.txt beside the link or the fifo is not
        // moved on its own.
        const Acao a = rodar(u"mover_arquivo"_s, Json{{"origem", c.origem}, {"destino", destino.toStdString()}});
        EXPECT_FALSE(a.ok);
        EXPECT_TRUE(a.saida.contains(c.motivo)) << a.saida.toStdString();
        EXPECT_TRUE(a.saida.contains(u"Nada foi movido."_s)) << a.saida.toStdString();
        EXPECT_TRUE(QFileInfo(raiz + u'/' + QString::fromUtf8(c.origem)).isDir());
        EXPECT_FALSE(QFileInfo::exists(raiz + u'/' + destino));
    }
    // Refused before undo kept anything: the secret's bytes never reached its store.
    if (checkpoint)
        for (const ArquivoDoCheckpoint& guardado : checkpoint->arquivos)
            ADD_FAILURE() << "kept for undo: " << guardado.caminho.toStdString();
    // A single file linked out is refused as well, the link left where it was.
    const Acao a = rodar(u"mover_arquivo"_s, Json{{"origem", "com-link/chave.txt"}, {"destino", "chave.txt"}});
    EXPECT_FALSE(a.ok);
    // isSymLink() looks at the link itself, so this fails if the link was replaced by a copy of
    // its target.
    EXPECT_TRUE(QFileInfo(raiz + u"/com-link/chave.txt"_s).isSymLink());
    QFile f(segredo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Asks for more than the 15 bytes written, so anything appended to the secret would show as
    // well.
    EXPECT_EQ(f.read(100), "segredo de fora");
}

// The limit is inclusive: 25 × 1024 × 1024 is 26'214'400 bytes, which is accepted, and one byte
// more is refused.
TEST_F(CorposDeEstrutura, DownloadsUpTo25MegabytesUnderThePageFence) {
    liberarArquivos();
    site.roteirizar("GET", u"/exato.bin"_s, binario(QByteArray(26'214'400, 'x')));
    site.roteirizar("GET", u"/grande.bin"_s, binario(QByteArray(26'214'401, 'x')));
    site.roteirizar("GET", u"/sem-tipo.bin"_s, binario(QByteArray(1'536, 'y'), ""));
    site.roteirizar("GET", u"/sumiu.png"_s, apoio::Roteiro::json(404, "{}"));
    // The first address passes the fence and the redirect leads to a literal local IP, so the case
    // holds only if the target of a redirect is checked too.
    apoio::Roteiro paraDentro = binario("");
    paraDentro.status = 302;
    paraDentro.cabecalhos = {{"Location", "http://127.0.0.1:8080/x"}};
    site.roteirizar("GET", u"/redireciona"_s, paraDentro);

    Acao a = rodar(u"baixar_arquivo"_s,
                   Json{{"url", "http://cdn.exemplo.com/exato.bin"}, {"caminho", "img/exato.bin"}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    // The size alone shows that the whole body arrived and was not cut at the limit.
    EXPECT_EQ(QFileInfo(raiz + u"/img/exato.bin"_s).size(), 26'214'400);
    EXPECT_EQ(a.rotulo, u"Baixado exato.bin"_s);
    // 26'214'400 / 1024 gives the 25600.0 KB in the message.
    EXPECT_EQ(a.saida, u"Baixado de http://cdn.exemplo.com/exato.bin para "_s + raiz +
                           u"/img/exato.bin (25600.0 KB, image/png)"_s);
    EXPECT_EQ(a.detalhe, raiz + u"/img/exato.bin"_s);

    a = rodar(u"baixar_arquivo"_s,
              Json{{"url", "http://cdn.exemplo.com/sem-tipo.bin"}, {"caminho", "b.bin"}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    // 1'536 / 1024 is 1.5. With no content type from the server, the message leaves out the comma
    // and the type.
    EXPECT_TRUE(a.saida.endsWith(u"(1.5 KB)"_s)) << a.saida.toStdString();

    struct Caso {
        Json argumentos;
        QString rotulo;
        QString saida;
    };
    // The ftp row has no destination either, yet it reports the address, so the scheme is checked
    // before the path. The last two rows give the same refusal, one for an IP in the request and
    // one for an IP reached by a redirect.
    const QList<Caso> casos = {
        {Json{{"url", "http://cdn.exemplo.com/grande.bin"}, {"caminho", "g.bin"}}, u"Arquivo grande demais"_s,
         u"ERRO: passou de 25 MB. Baixe à mão se for mesmo isso."_s},
        {Json{{"url", "ftp://cdn.exemplo.com/a"}}, u"Endereço inválido"_s,
         u"ERRO: só baixo de http:// ou https://."_s},
        {Json{{"url", "http://cdn.exemplo.com/a"}}, u"Sem destino"_s,
         u"ERRO: diga onde gravar (caminho no projeto)."_s},
        {Json{{"url", "http://cdn.exemplo.com/sumiu.png"}, {"caminho", "s.png"}}, u"Não baixou"_s,
         u"ERRO: o servidor respondeu 404."_s},
        {Json{{"url", "http://169.254.169.254/latest/meta-data"}, {"caminho", "m.txt"}},
         u"Endereço recusado"_s, u"Não abro endereços de IP direto, só nomes de site."_s},
        {Json{{"url", "http://cdn.exemplo.com/redireciona"}, {"caminho", "r.txt"}}, u"Endereço recusado"_s,
         u"Não abro endereços de IP direto, só nomes de site."_s},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(json::texto(c.argumentos).toStdString());
        a = rodar(u"baixar_arquivo"_s, c.argumentos);
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.rotulo, c.rotulo);
        EXPECT_EQ(a.saida, c.saida);
    }
    // The download that went over the limit must not leave a partial file behind.
    EXPECT_FALSE(QFile::exists(raiz + u"/g.bin"_s));
}

TEST_F(CorposDeEstrutura, ADownloadThatReplacesAFileKeepsItsOldBytesInTheCheckpoint) {
    liberarArquivos();
    escrever(u"logo.png"_s, "velho");
    site.roteirizar("GET", u"/logo.png"_s, binario("novo"));
    const Acao a = rodar(u"baixar_arquivo"_s,
                         Json{{"url", "https://cdn.exemplo.com/logo.png"}, {"caminho", "logo.png"}});
    // The stand-in speaks plain http: the https request fails at the handshake, writes nothing.
    EXPECT_FALSE(a.ok);
    // The old content survives a failed download, so the file is not emptied before the new bytes
    // have arrived.
    EXPECT_EQ(ler(u"logo.png"_s), "velho");
    const Acao b =
        rodar(u"baixar_arquivo"_s, Json{{"url", "http://cdn.exemplo.com/logo.png"}, {"caminho", "logo.png"}});
    ASSERT_TRUE(b.ok) << b.saida.toStdString();
    EXPECT_EQ(ler(u"logo.png"_s), "novo");
    ASSERT_TRUE(checkpoint.has_value());
    // The replaced file has to be in the checkpoint, or the turn could not bring "velho" back.
    EXPECT_FALSE(checkpoint->arquivos.isEmpty());
}

} // namespace

// A path outside the project is refused before anything is fetched, read or kept: no byte
// of a file elsewhere lands in the checkpoint vault.
TEST_F(CorposDeEstrutura, ACopyOrDownloadOutsideTheProjectKeepsNothingOfTheFileThere) {
    // With the door open, permission cannot be what stops these calls; only the path can.
    liberarArquivos();
    site.roteirizar("GET", u"/logo.png"_s, binario("PNGDADOS"));
    QTemporaryDir fora;
    const QString segredo = QFileInfo(fora.path()).canonicalFilePath() + u"/id_rsa"_s;
    {
        QFile f(segredo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("CHAVE-PRIVADA-SECRETA");
    }
    escrever(u"a.txt"_s, "a");
    // By its name atalho is inside the project; only resolving the link shows that it leads
    // outside.
    ASSERT_TRUE(QFile::link(segredo, raiz + u"/atalho"_s));
    // Tries an absolute path, a climb with ".." and a link, with the outside file as source as
    // well as destination. The calls go through rodar(), so anything kept for undo would show up
    // in `checkpoint`.
    confinamento_teste::esperarRecusas(
        [this](const QString& nome, const Json& argumentos) { return rodar(nome, argumentos); },
        {
            {"baixar_arquivo",
             Json{{"url", "https://exemplo.com/logo.png"}, {"caminho", json::utf8(segredo)}}},
            {"baixar_arquivo", Json{{"url", "https://exemplo.com/logo.png"}, {"caminho", "../id_rsa"}}},
            {"baixar_arquivo", Json{{"url", "https://exemplo.com/logo.png"}, {"caminho", "atalho"}}},
            {"copiar_arquivo", Json{{"origem", json::utf8(segredo)}, {"destino", "copia.txt"}}},
            {"copiar_arquivo", Json{{"origem", "a.txt"}, {"destino", json::utf8(segredo)}}},
            {"copiar_arquivo", Json{{"origem", "atalho"}, {"destino", "copia.txt"}}},
            {"mover_arquivo", Json{{"origem", "a.txt"}, {"destino", json::utf8(segredo + u".movido"_s)}}},
        });
    EXPECT_EQ(ler(u"copia.txt"_s), "<ausente>");
    EXPECT_EQ(ler(u"a.txt"_s), "a");
    QFile f(segredo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "CHAVE-PRIVADA-SECRETA");
    EXPECT_FALSE(checkpoint) << "nothing was kept for undo";
    // Searches the vault on disk as well, because bytes could have been stored there without a
    // checkpoint being reported.
    QDirIterator cofre(Checkpoints::pastaDoCofre(), QDir::Files, QDirIterator::Subdirectories);
    while (cofre.hasNext()) {
        QFile guardado(cofre.next());
        ASSERT_TRUE(guardado.open(QIODevice::ReadOnly));
        EXPECT_FALSE(guardado.readAll().contains("CHAVE-PRIVADA")) << guardado.fileName().toStdString();
    }
}

// A move keeps both paths of every file it carries, so the turn can be undone.
TEST_F(CorposDeEstrutura, AMoveKeepsBothPathsOfEveryFileForUndo) {
    liberarArquivos();
    escrever(u"a.txt"_s, "a");
    escrever(u"docs/um.md"_s, "um");
    escrever(u"docs/sub/dois.md"_s, "dois");
    Acao a = rodar(u"mover_arquivo"_s, Json{{"origem", "a.txt"}, {"destino", "b.txt"}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    // The second move in the same turn has to add to the checkpoint of the first, not replace it.
    a = rodar(u"mover_arquivo"_s, Json{{"origem", "docs"}, {"destino", "manual"}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(ler(u"manual/sub/dois.md"_s), "dois");
    ASSERT_TRUE(checkpoint);
    QStringList mudados;
    // Only entries that really changed are compared, as paths relative to the project; sorting
    // them makes the order of recording irrelevant.
    for (const ArquivoDoCheckpoint& arquivo : checkpoint->arquivos)
        if (arquivo.mudou()) mudados << QDir(raiz).relativeFilePath(arquivo.caminho);
    mudados.sort();
    // Three files with two paths each give six entries: the old path, where the file vanished, and
    // the new one, where it appeared.
    EXPECT_EQ(mudados, (QStringList{u"a.txt"_s, u"b.txt"_s, u"docs/sub/dois.md"_s, u"docs/um.md"_s,
                                    u"manual/sub/dois.md"_s, u"manual/um.md"_s}));

    // Undo has to do both halves of each move: bring back the file at the old path and remove the
    // one at the new path. Restoring only the old contents would leave duplicates in b.txt and
    // manual/.
    const ResultadoDeRestauracao r = Checkpoints::restaurar(apoio::acessoDoProcesso(), *checkpoint);
    EXPECT_TRUE(r.concluiu());
    EXPECT_EQ(ler(u"a.txt"_s), "a");
    EXPECT_EQ(ler(u"b.txt"_s), "<ausente>");
    EXPECT_EQ(ler(u"docs/sub/dois.md"_s), "dois");
    EXPECT_EQ(ler(u"manual/um.md"_s), "<ausente>");
}
