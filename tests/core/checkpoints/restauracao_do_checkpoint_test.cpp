// Undoing a turn on real files: all or nothing against later edits, before-states put
// back (existence and permission bits), the rollback of a batch whose second change fails,
// the size cap, links and the vault's references, and the runtime checkpoint of a run.

#include "core/checkpoints/checkpoint.h"
#include "core/checkpoints/checkpoint_runtime.h"

#include "core/base/erros.h"
#include "core/base/json.h"

#include "apoio/acesso_do_processo.h"
#include "apoio/repositorio_git.h"
#include "apoio/tarefa.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

QByteArray ler(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
}

int modo(const QString& caminho) {
    struct stat s {};
    return ::stat(caminho.toUtf8().constData(), &s) == 0 ? int(s.st_mode & 0777) : -1;
}

template <typename F> QString falhaDe(F passo) {
    try {
        passo();
    } catch (const ErroDeEstado& e) {
        return e.mensagem();
    } catch (const LeituraDoCheckpointExcedida& e) {
        return e.mensagem();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

class RestauracaoDoCheckpoint : public ::testing::Test {
protected:
    void SetUp() override { raiz = QFileInfo(pasta.path()).canonicalFilePath(); }
    QString arquivo(const QString& nome) const { return raiz + u'/' + nome; }
    // The turn changed `nome` from `antes` (none: created) to `depois` (none: removed).
    void turno(const QString& nome, std::optional<QByteArray> antes, std::optional<QByteArray> depois,
               std::optional<int> modoAntes = {}, std::optional<int> modoDepois = {}) {
        const QString caminho = arquivo(nome);
        if (antes) apoio::escreverArquivo(caminho, *antes);
        c = Checkpoints::guardarAntes(c.id.isEmpty() ? std::nullopt : std::optional(c), antes.value_or(""), caminho,
                                      antes.has_value(), u"turno-restauracao"_s, modoAntes);
        if (depois) {
            apoio::escreverArquivo(caminho, *depois);
            if (modoDepois) QFile::setPermissions(caminho, QFileDevice::Permissions());
            if (modoDepois) ::chmod(caminho.toUtf8().constData(), mode_t(*modoDepois));
            Checkpoints::guardarDepois(c, caminho, *depois, modoDepois);
        } else {
            QFile::remove(caminho);
            Checkpoints::guardarAusenciaDepois(c, caminho);
        }
    }
    ResultadoDeRestauracao restaurar(OpcoesDeRestauracao opcoes = {}) {
        return apoio::aguardar(Checkpoints::restaurarEm(AcessoAosArquivos::local(apoio::acessoDoProcesso()),
                                                        c, std::move(opcoes)));
    }

    QTemporaryDir pasta;
    QString raiz;
    CheckpointDoTurno c;
};

} // namespace

TEST_F(RestauracaoDoCheckpoint, OneFileEditedAfterTheTurnMakesTheWholeRestoreAConflict) {
    turno(u"a.txt"_s, QByteArray("a0"), QByteArray("a1"));
    turno(u"b.txt"_s, QByteArray("b0"), QByteArray("b1"));
    apoio::escreverArquivo(arquivo(u"b.txt"_s), "da pessoa");

    const ResultadoDeRestauracao r = restaurar();
    EXPECT_EQ(c.estado, u"conflito"_s);
    EXPECT_EQ(r.conflitos, QStringList{arquivo(u"b.txt"_s)});
    EXPECT_TRUE(r.restaurados.isEmpty());
    EXPECT_TRUE(r.erros.isEmpty());
    EXPECT_EQ(ler(arquivo(u"a.txt"_s)), "a1") << "not even the unchanged file is written";
    EXPECT_EQ(ler(arquivo(u"b.txt"_s)), "da pessoa");
    EXPECT_FALSE(c.arquivos[0].restaurado);
    EXPECT_TRUE(c.podeDesfazer()) << "a later restore may be tried again";
}

TEST_F(RestauracaoDoCheckpoint, BeforeStatesComeBackWithExistenceAndMode) {
    turno(u"criado.txt"_s, std::nullopt, QByteArray("novo"));
    turno(u"removido.txt"_s, QByteArray("estava aqui"), std::nullopt);
    turno(u"script.sh"_s, QByteArray("#!/bin/sh\n"), QByteArray("#!/bin/sh\nexit 1\n"), 0755, 0644);
    ASSERT_EQ(modo(arquivo(u"script.sh"_s)), 0644);

    // Only one of them first: the turn stays active and not restored.
    OpcoesDeRestauracao so;
    so.somente = QStringList{arquivo(u"criado.txt"_s)};
    ResultadoDeRestauracao r = restaurar(so);
    EXPECT_EQ(r.restaurados, QStringList{arquivo(u"criado.txt"_s)});
    EXPECT_FALSE(QFile::exists(arquivo(u"criado.txt"_s)));
    EXPECT_EQ(c.estado, u"ativo"_s);
    EXPECT_EQ(c.restauradoEm, 0);
    EXPECT_FALSE(c.paraJson().contains("restaurado_em"));

    r = restaurar();
    EXPECT_TRUE(r.concluiu());
    EXPECT_EQ(r.restaurados, (QStringList{arquivo(u"removido.txt"_s), arquivo(u"script.sh"_s)}));
    EXPECT_EQ(ler(arquivo(u"removido.txt"_s)), "estava aqui");
    EXPECT_EQ(ler(arquivo(u"script.sh"_s)), "#!/bin/sh\n");
    EXPECT_EQ(modo(arquivo(u"script.sh"_s)), 0755) << "the mode comes back from modo_antes_posix";
    EXPECT_EQ(c.estado, u"restaurado"_s);
    EXPECT_GT(c.restauradoEm, 0);
    for (const ArquivoDoCheckpoint& a : c.arquivos) {
        EXPECT_TRUE(a.restaurado);
        EXPECT_EQ(a.revisao, u"rejeitada"_s);
    }

    // The modes travel with the stored form.
    const auto lido = CheckpointDoTurno::deJson(c.paraJson());
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->arquivos[2].modoAntesPosix, std::optional(0755));
    EXPECT_EQ(lido->arquivos[2].modoDepoisPosix, std::optional(0644));
    EXPECT_EQ(lido->paraJson(), c.paraJson());
}

TEST_F(RestauracaoDoCheckpoint, ModeMapsThatNameNoFileOfTheTurnAreRefusedBeforeAnythingIsRead) {
    turno(u"a.txt"_s, QByteArray("a0"), QByteArray("a1"));
    const struct {
        const char* nome;
        QHash<QString, int> mapa;
    } casos[] = {
        {"a mode above 511", {{arquivo(u"a.txt"_s), 512}}},
        {"a negative mode", {{arquivo(u"a.txt"_s), -1}}},
        {"a path that is no file of the turn", {{arquivo(u"outro.txt"_s), 0644}}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        OpcoesDeRestauracao o;
        o.modosPosix = caso.mapa;
        EXPECT_EQ(falhaDe([&] { restaurar(o); }), u"FormatException: invalid_checkpoint_modes"_s);
        EXPECT_EQ(ler(arquivo(u"a.txt"_s)), "a1");
    }
    EXPECT_EQ(falhaDe([] { Checkpoints::guardarAntes(std::nullopt, "", u"/x"_s, false, u"t"_s, 0644); }),
              u"FormatException: invalid_checkpoint_modes"_s)
        << "a mode for a file that did not exist";
}

TEST_F(RestauracaoDoCheckpoint, AFailedSecondChangeRollsTheFirstBack) {
    turno(u"a.txt"_s, QByteArray("a0"), QByteArray("a1"));
    turno(u"b.txt"_s, QByteArray("b0"), QByteArray("b1"));
    // Planned last touched first: b.txt changes first, a.txt second.
    OpcoesDeRestauracao o;
    o.antesDeRestaurar = [this](QString caminho) -> QCoro::Task<> {
        if (caminho == arquivo(u"a.txt"_s)) throw ErroDeEstado(u"disco cheio"_s);
        co_return;
    };
    ResultadoDeRestauracao r = restaurar(o);
    EXPECT_EQ(r.erros, QStringList{u"disco cheio"_s});
    EXPECT_EQ(c.estado, u"parcial"_s);
    EXPECT_EQ(ler(arquivo(u"b.txt"_s)), "b1") << "the first change is rolled back";
    EXPECT_EQ(ler(arquivo(u"a.txt"_s)), "a1");
    EXPECT_EQ(c.arquivos[0].erro, u"disco cheio"_s);
    EXPECT_FALSE(c.arquivos[1].restaurado);

    // Someone writes the first file again between the two changes: the rollback never
    // overwrites that, and says so after the original error.
    c.estado = u"ativo"_s;
    o.antesDeRestaurar = [this](QString caminho) -> QCoro::Task<> {
        if (caminho == arquivo(u"a.txt"_s)) {
            apoio::escreverArquivo(arquivo(u"b.txt"_s), "no meio");
            throw ErroDeEstado(u"disco cheio"_s);
        }
        co_return;
    };
    r = restaurar(o);
    EXPECT_EQ(r.erros, QStringList{u"disco cheio · rollback: Destino mudou durante o aceite; rollback bloqueado."_s});
    EXPECT_EQ(ler(arquivo(u"b.txt"_s)), "no meio");
    EXPECT_EQ(ler(arquivo(u"a.txt"_s)), "a1");

    // The engine itself throws the same text.
    const QList<TrocaDoCheckpoint> trocas{
        {arquivo(u"a.txt"_s), {"a1", true}, {"a0", true}},
        {arquivo(u"b.txt"_s), {"no meio", true}, {"b0", true}},
    };
    const std::function<QCoro::Task<>(QString)> falharNoSegundo = [this](QString caminho) -> QCoro::Task<> {
        if (caminho == arquivo(u"b.txt"_s)) throw ErroDeEstado(u"sem espaço"_s);
        co_return;
    };
    EXPECT_EQ(falhaDe([&] {
                  apoio::aguardar(
                      Checkpoints::aplicarTrocas(AcessoAosArquivos::local(apoio::acessoDoProcesso()), trocas,
                                                 {}, std::nullopt, falharNoSegundo, {}));
              }),
              u"sem espaço"_s);
    EXPECT_EQ(ler(arquivo(u"a.txt"_s)), "a1");
}

namespace {

// The folders a restore keeps its rollback copies in, while it runs.
QStringList pastasDoRollback() {
    QStringList pastas;
    for (const QString& nome : QDir(Checkpoints::pastaDoCofre()).entryList({u"restauracao-*"_s}, QDir::Dirs))
        pastas << Checkpoints::pastaDoCofre() + u'/' + nome;
    return pastas;
}

// `tamanho` bytes unlike those of any other file or version of this test.
QByteArray bytesDe(const QString& nome, char versao, qsizetype tamanho) {
    QByteArray b = (nome + u'-' + QChar::fromLatin1(versao) + u';').toUtf8().repeated(int(tamanho / 8 + 1));
    b.truncate(tamanho);
    return b;
}

} // namespace

// Four files of 3 MiB: the two changed first keep their present bytes in memory, the other
// two (beyond the 8 MiB the rollback holds in memory) in owner-only copies in the vault.
class RestauracaoDeLoteGrande : public RestauracaoDoCheckpoint {
protected:
    void SetUp() override {
        RestauracaoDoCheckpoint::SetUp();
        for (const QString& n : nomes)
            turno(n, bytesDe(n, '0', kTamanho), bytesDe(n, '1', kTamanho));
    }
    // Whether every file holds its version `versao`, each named apart when not.
    void conferir(char versao, const QStringList& excecoes = {}, char outra = '0') {
        for (const QString& n : nomes)
            EXPECT_TRUE(ler(arquivo(n)) == bytesDe(n, excecoes.contains(n) ? outra : versao, kTamanho))
                << n.toStdString();
    }
    static constexpr qsizetype kTamanho = 3 << 20;
    // Planned, and changed, last touched first: d, c, b, a.
    const QStringList nomes{u"a.bin"_s, u"b.bin"_s, u"c.bin"_s, u"d.bin"_s};
};

TEST_F(RestauracaoDeLoteGrande, RollsBackFromItsCopiesAndRestoresByteForByteLeavingNoCopy) {
    QStringList vistas;
    int modoDaPasta = -1;
    QList<int> modosDasCopias;
    OpcoesDeRestauracao o;
    o.antesDeRestaurar = [&](QString caminho) -> QCoro::Task<> {
        if (caminho != arquivo(u"a.bin"_s)) co_return;
        vistas = pastasDoRollback();
        if (vistas.size() == 1) {
            modoDaPasta = modo(vistas[0]);
            for (const QFileInfo& i : QDir(vistas[0]).entryInfoList(QDir::Files))
                modosDasCopias << modo(i.filePath());
        }
        throw ErroDeEstado(u"disco cheio"_s);
    };
    ResultadoDeRestauracao r = restaurar(o);
    EXPECT_EQ(r.erros, QStringList{u"disco cheio"_s});
    EXPECT_EQ(c.estado, u"parcial"_s);
    conferir('1');
    ASSERT_EQ(vistas.size(), 1) << "the files beyond the ceiling wait on disk";
    EXPECT_EQ(modoDaPasta, 0700);
    EXPECT_EQ(modosDasCopias, (QList<int>{0600, 0600}));
    EXPECT_TRUE(pastasDoRollback().isEmpty()) << "the copies go with the restore";

    c.estado = u"ativo"_s;
    r = restaurar();
    EXPECT_TRUE(r.concluiu()) << r.erros.join(u'\n').toStdString();
    EXPECT_EQ(r.restaurados.size(), 4);
    conferir('0');
    EXPECT_EQ(c.estado, u"restaurado"_s);
    EXPECT_TRUE(pastasDoRollback().isEmpty());
}

TEST_F(RestauracaoDeLoteGrande, BytesChangedAfterTheyWereProvenAreNeverWritten) {
    // The vault's copy of b.bin is swapped after the plan proved it, before b.bin is written:
    // b.bin keeps the turn's bytes, and what the batch wrote before it is rolled back.
    const QString copiaDeB = Checkpoints::pastaDoCofre() + u'/' + c.arquivo(arquivo(u"b.bin"_s))->referencia;
    const QByteArray original = ler(copiaDeB);
    OpcoesDeRestauracao o;
    o.antesDeRestaurar = [&](QString caminho) -> QCoro::Task<> {
        if (caminho == arquivo(u"b.bin"_s))
            apoio::escreverArquivo(copiaDeB, bytesDe(u"b.bin"_s, '9', kTamanho));
        co_return;
    };
    ResultadoDeRestauracao r = restaurar(o);
    EXPECT_EQ(r.erros, QStringList{u"O conteúdo anterior não passou na conferência."_s});
    EXPECT_TRUE(r.restaurados.isEmpty());
    EXPECT_EQ(c.estado, u"parcial"_s);
    conferir('1');
    EXPECT_FALSE(c.arquivo(arquivo(u"b.bin"_s))->restaurado);

    // A rollback copy swapped while the batch runs is not written back either: the file it
    // belongs to stays restored, and the failure says the rollback did not finish.
    apoio::escreverArquivo(copiaDeB, original);
    c.estado = u"ativo"_s;
    o.antesDeRestaurar = [&](QString caminho) -> QCoro::Task<> {
        if (caminho != arquivo(u"a.bin"_s)) co_return;
        for (const QString& pasta : pastasDoRollback())
            for (const QFileInfo& i : QDir(pasta).entryInfoList(QDir::Files))
                apoio::escreverArquivo(i.filePath(), "trocado");
        throw ErroDeEstado(u"disco cheio"_s);
    };
    r = restaurar(o);
    EXPECT_EQ(r.erros,
              QStringList{u"disco cheio · rollback: O conteúdo anterior não passou na conferência."_s});
    EXPECT_EQ(c.estado, u"parcial"_s);
    conferir('1', {u"b.bin"_s}, '0');
    EXPECT_FALSE(c.arquivo(arquivo(u"b.bin"_s))->restaurado) << "never reported as restored";
    EXPECT_TRUE(pastasDoRollback().isEmpty());
}

TEST_F(RestauracaoDoCheckpoint, ReadsStopAtEightMebibytes) {
    const QString no = arquivo(u"no-limite.bin"_s);
    const QString acima = arquivo(u"acima.bin"_s);
    apoio::escreverArquivo(no, QByteArray(8'388'608, 'x'));
    apoio::escreverArquivo(acima, QByteArray(8'388'609, 'x'));
    const AcessoAosArquivos local = AcessoAosArquivos::local(apoio::acessoDoProcesso());
    EXPECT_EQ(apoio::aguardar(Checkpoints::lerAtual(local, no)).bytes.size(), 8'388'608);
    EXPECT_EQ(falhaDe([&] { apoio::aguardar(Checkpoints::lerAtual(local, acima)); }),
              u"O arquivo excede o limite de 8 MiB do checkpoint."_s);
    EXPECT_EQ(falhaDe([&] {
                  Checkpoints::guardarAntes(std::nullopt, QByteArray(8'388'609, 'y'), acima, true, u"grande"_s);
              }),
              u"O arquivo tem 8388609 bytes e passa do limite seguro de 8388608 bytes para desfazer. Nada foi "
              u"alterado."_s);
    // A missing file is (empty, absent) and hashes to "-"; an empty one to the digest of nothing.
    const EstadoDoArquivo nada = apoio::aguardar(Checkpoints::lerAtual(local, arquivo(u"nada"_s)));
    EXPECT_EQ(Checkpoints::hashEstado(nada), u"-"_s);
    apoio::escreverArquivo(arquivo(u"vazio"_s), "");
    EXPECT_EQ(Checkpoints::hashEstado(apoio::aguardar(Checkpoints::lerAtual(local, arquivo(u"vazio"_s)))),
              Checkpoints::hash(QByteArray()));
}

TEST_F(RestauracaoDoCheckpoint, LinksReferencesAndTamperedCopiesAreRefused) {
    const QString bloqueado = u"Checkpoint bloqueado: caminho com link simbólico."_s;
    QDir().mkpath(arquivo(u"real"_s));
    ASSERT_TRUE(QFile::link(arquivo(u"real"_s), arquivo(u"elo"_s)));
    apoio::escreverArquivo(arquivo(u"real/f.txt"_s), "x");
    const AcessoAosArquivos local = AcessoAosArquivos::local(apoio::acessoDoProcesso());
    EXPECT_EQ(falhaDe([&] { apoio::aguardar(Checkpoints::lerAtual(local, arquivo(u"elo/f.txt"_s))); }), bloqueado);
    EXPECT_EQ(falhaDe([&] {
                  apoio::aguardar(Checkpoints::gravarAtual(local, arquivo(u"elo/f.txt"_s), "y",
                                                           Checkpoints::hash("x"), std::nullopt, std::nullopt));
              }),
              bloqueado);
    EXPECT_EQ(ler(arquivo(u"real/f.txt"_s)), "x");

    turno(u"a.txt"_s, QByteArray("a0"), QByteArray("a1"));
    ArquivoDoCheckpoint a = c.arquivos[0];
    const QString invalida = u"Referência de checkpoint inválida."_s;
    const QString turnoDir = a.referencia.section(u'/', 0, 0);
    const QStringList refs{u"../fora.bin"_s, u"/etc/passwd"_s, u"so-um.bin"_s, turnoDir + u"/x/tres.bin"_s,
                           turnoDir + u"/../../fora.bin"_s};
    for (const QString& ref : refs) {
        ArquivoDoCheckpoint b = a;
        b.referencia = ref;
        EXPECT_EQ(falhaDe([&] { Checkpoints::antes(b); }), invalida) << ref.toStdString();
    }
    // The copy no longer hashes to the recorded digest.
    apoio::escreverArquivo(Checkpoints::pastaDoCofre() + u'/' + a.referencia, "trocado");
    EXPECT_EQ(falhaDe([&] { Checkpoints::antes(a); }), u"O conteúdo anterior não passou na conferência."_s);
    // Folders of the vault 0700, copies 0600.
    EXPECT_EQ(modo(Checkpoints::pastaDoCofre()), 0700);
    EXPECT_EQ(modo(Checkpoints::pastaDoCofre() + u'/' + turnoDir), 0700);
    ::chmod((Checkpoints::pastaDoCofre() + u'/' + a.referencia).toUtf8().constData(), 0644);
    Checkpoints::snapshot(a);
    EXPECT_EQ(modo(Checkpoints::pastaDoCofre() + u'/' + a.referencia), 0600);
}

TEST_F(RestauracaoDoCheckpoint, StoredFormOfEarlierVersionsIsStillRead) {
    const Json antigo = Json::parse(R"({"id":"t","criado_em":5,"estado":"ativo","arquivos":[
        {"caminho":"/p/a","destino":"","existia":true,"sha256_antes":"aa","sha256_depois":"bb","existe_depois":true,"estado":"aceito"},
        {"caminho":"/p/b","destino":"/q/b","existia":true,"sha256_antes":"cc","sha256_depois":"","existe_depois":false,"estado":"restaurado"}],
        "restaurado_em":0})");
    const auto c = CheckpointDoTurno::deJson(antigo);
    ASSERT_TRUE(c);
    ASSERT_EQ(c->arquivos.size(), 2);
    EXPECT_EQ(c->arquivos[0].hashAntes, u"aa"_s);
    EXPECT_EQ(c->arquivos[0].hashDepois, u"bb"_s);
    EXPECT_EQ(c->arquivos[0].revisao, u"aceita"_s);
    EXPECT_EQ(c->arquivos[1].hashDepois, u"-"_s);
    EXPECT_EQ(c->arquivos[1].caminhoDestino, u"/q/b"_s);
    EXPECT_TRUE(c->arquivos[1].restaurado);
    EXPECT_EQ(c->arquivos[1].referencia, Checkpoints::hash("t").left(32) + u"/cc"_s);
}

namespace {

// A turn record held in memory, as the turn engine's execution record holds it.
struct RegistroDoTurno {
    std::optional<CheckpointDoTurno> checkpoint;
    int registros = 0;
    CheckpointRuntimeDoTurno runtime() {
        CheckpointRuntimeDoTurno r;
        r.turnoId = u"turno-runtime"_s;
        r.validar = [] {};
        r.atual = [this] { return checkpoint; };
        r.registrar = [this](CheckpointDoTurno c) -> QCoro::Task<> {
            checkpoint = c;
            ++registros;
            co_return;
        };
        return r;
    }
};

} // namespace

TEST_F(RestauracaoDoCheckpoint, TheRuntimeCheckpointKeepsOnlyRealChanges) {
    RegistroDoTurno registro;
    const CheckpointRuntimeDoTurno rt = registro.runtime();

    // Nothing yet: preparing nothing saves nothing.
    apoio::aguardar(rt.preparar({}));
    EXPECT_EQ(registro.registros, 0);

    apoio::aguardar(rt.preparar({{arquivo(u"preparado.txt"_s), "p0"}, {arquivo(u"igual.txt"_s), "i0"}}));
    EXPECT_EQ(registro.registros, 1);
    ASSERT_TRUE(registro.checkpoint);
    EXPECT_EQ(registro.checkpoint->id, u"turno-runtime"_s);

    const QList<AlteracaoArquivoRuntime> mudancas{
        {arquivo(u"criado.txt"_s), std::nullopt, QByteArray("novo")},
        {arquivo(u"igual.txt"_s), QByteArray("outro antes"), QByteArray("i0")},
        {arquivo(u"removido.txt"_s), QByteArray("r0"), std::nullopt},
    };
    apoio::aguardar(rt.concluir(mudancas));
    const CheckpointDoTurno& c = *registro.checkpoint;
    QStringList caminhos;
    for (const ArquivoDoCheckpoint& a : c.arquivos)
        caminhos << a.caminho;
    // "preparado.txt" was prepared but not concluded; "igual.txt" keeps the prepared
    // before-state, which its after-state equals.
    EXPECT_EQ(caminhos, (QStringList{arquivo(u"criado.txt"_s), arquivo(u"removido.txt"_s)}));
    EXPECT_FALSE(c.arquivos[0].existia);
    EXPECT_TRUE(c.arquivos[0].hashAntes.isEmpty());
    EXPECT_EQ(c.arquivos[1].hashDepois, u"-"_s);
    EXPECT_EQ(registro.registros, 2);

    // A turn that changes nothing more still saves its checkpoint again.
    apoio::aguardar(rt.preparar({}));
    EXPECT_EQ(registro.registros, 3);

    // A failing check stops before anything is recorded.
    CheckpointRuntimeDoTurno parado = registro.runtime();
    parado.validar = [] { throw ErroDeEstado(u"projeto mudou"_s); };
    EXPECT_EQ(falhaDe([&] { apoio::aguardar(parado.concluir(mudancas)); }), u"projeto mudou"_s);
    EXPECT_EQ(registro.registros, 3);
}
