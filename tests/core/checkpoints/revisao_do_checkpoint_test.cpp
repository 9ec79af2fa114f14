// Reviewing a turn's file on real files: the diff against the before-state, binary and
// lost before-states, and accepting or undoing single hunks byte for byte, with a file
// the person changed since never overwritten.

#include "core/checkpoints/revisao_do_checkpoint.h"

#include "core/base/erros.h"

#include "apoio/acesso_do_processo.h"
#include "apoio/repositorio_git.h"
#include "apoio/tarefa.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// A file that cannot be opened gives a marker text, so a comparison can tell a missing file from
// an empty one.
QByteArray ler(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
}

// The break is part of the searched text so that a replacement matches to the end of the line:
// "linha 1" alone would also match inside "linha 10".
QByteArray comQuebra(const char* texto, const QByteArray& quebra) {
    QByteArray r(texto);
    r += quebra;
    return r;
}

// Ten numbered lines with `breaks` as the line break.
QByteArray dezLinhas(const QByteArray& quebra = "\n") {
    QByteArray r;
    for (int i = 1; i <= 10; ++i)
        r += "linha " + QByteArray::number(i) + quebra;
    return r;
}

// Gives each test its own folder and one checkpoint, c, which turno fills and the other helpers
// read or change. Every call to turno puts its file into the same c, so one test can hold files in
// different states. The helpers that accept or undo a single file dereference the entry found by
// path, so they need a path that turno was given.
class RevisaoDoArquivo : public ::testing::Test {
protected:
    void SetUp() override {
        // The temporary folder may lie behind a symbolic link; the resolved path keeps the paths
        // built from raiz equal, as text, to canonical ones.
        raiz = QFileInfo(pasta.path()).canonicalFilePath();
        apoio::criarRepositorio(raiz);
    }
    QString arquivo(const QString& nome) const { return raiz + u'/' + nome; }
    // A turn that changed `nome` from `antes` (none: created) to `depois` (none: removed).
    void turno(const QString& nome, std::optional<QByteArray> antes, std::optional<QByteArray> depois) {
        const QString caminho = arquivo(nome);
        if (antes) apoio::escreverArquivo(caminho, *antes);
        // An empty id means there is no checkpoint yet, so the first call passes nullopt and later
        // ones pass c to extend it. A created file passes empty bytes, and antes.has_value() is
        // what separates it from a file that existed and was empty.
        c = Checkpoints::guardarAntes(c.id.isEmpty() ? std::nullopt : std::optional(c), antes.value_or(""),
                                      caminho, antes.has_value(), u"turno-revisao"_s);
        if (depois) {
            apoio::escreverArquivo(caminho, *depois);
            Checkpoints::guardarDepois(c, caminho, *depois);
        } else {
            QFile::remove(caminho);
            Checkpoints::guardarAusenciaDepois(c, caminho);
        }
    }
    // The review operations on this computer's files.
    static ArquivoParaRevisao revisarEm(CheckpointDoTurno& cp, const QString& caminho) {
        // The checkpoint is a parameter so that a decoded copy can be reviewed as well as c. A
        // path outside it gives a null entry, turned here into ErroDeEstado.
        ArquivoDoCheckpoint* a = cp.arquivo(caminho);
        if (!a) throw ErroDeEstado(u"Arquivo fora deste checkpoint."_s);
        return apoio::aguardar(
            RevisaoDoCheckpoint::revisar(AcessoAosArquivos::local(apoio::acessoDoProcesso()), *a));
    }
    ArquivoParaRevisao revisar(const QString& caminho) { return revisarEm(c, caminho); }
    // Takes the whole checkpoint besides the entry, since undoing the last hunk also changes the
    // state of c itself. Refusals come back in the result.
    ResultadoDeRestauracao desfazerHunk(const QString& caminho, int id) {
        return apoio::aguardar(RevisaoDoCheckpoint::restaurarHunk(
            AcessoAosArquivos::local(apoio::acessoDoProcesso()), c, *c.arquivo(caminho), id));
    }
    // Returns nothing: a refusal comes out through aguardar as a thrown ErroDeEstado, not in a
    // result as with desfazerHunk.
    void aceitarHunk(const QString& caminho, int id) {
        apoio::aguardar(RevisaoDoCheckpoint::aceitarHunk(AcessoAosArquivos::local(apoio::acessoDoProcesso()),
                                                         *c.arquivo(caminho), id));
    }
    QString aceitar(const QString& caminho) {
        return apoio::aguardar(RevisaoDoCheckpoint::aceitar(
            AcessoAosArquivos::local(apoio::acessoDoProcesso()), *c.arquivo(caminho)));
    }
    static void aceitarTodos(CheckpointDoTurno& cp) {
        apoio::aguardar(
            RevisaoDoCheckpoint::aceitarTodos(AcessoAosArquivos::local(apoio::acessoDoProcesso()), cp));
    }
    // The ids of the present review's hunks.
    QList<int> hunks(const QString& nome) {
        // Each call runs a fresh review, so the ids fit the file as it is now. A review without a
        // diff gives an empty list.
        QList<int> r;
        const ArquivoParaRevisao rev = revisar(arquivo(nome));
        if (rev.diff)
            for (const HunkDoDiff& h : rev.diff->hunks)
                r << h.id;
        return r;
    }

    QTemporaryDir pasta;
    QString raiz;
    CheckpointDoTurno c;
};

// Lines 2 and 10 changed: two hunks, seven unchanged lines apart.
QByteArray duasMudancas(const QByteArray& quebra = "\n") {
    QByteArray r = dezLinhas(quebra);
    // The new lines are longer by three bytes and by one, so with "\n" the text grows from 81 to
    // 85 bytes.
    r.replace(comQuebra("linha 2", quebra), comQuebra("LINHA DOIS", quebra));
    r.replace(comQuebra("linha 10", quebra), comQuebra("LINHA DEZ", quebra));
    return r;
}

} // namespace

TEST_F(RevisaoDoArquivo, ReviewShowsTheDiffAndFlagsWhatItCannotCompare) {
    turno(u"a.txt"_s, dezLinhas(), duasMudancas());
    ArquivoParaRevisao r = revisar(arquivo(u"a.txt"_s));
    EXPECT_FALSE(r.binario);
    EXPECT_FALSE(r.conflito);
    EXPECT_TRUE(r.aviso.isEmpty());
    ASSERT_TRUE(r.diff);
    EXPECT_EQ(r.diff->hunks.size(), 2);
    EXPECT_EQ(r.diff->adicionadas, 2);
    // Nine lines of 8 bytes and a tenth of 9, breaks included, give 81.
    EXPECT_EQ(r.bytesAntes, dezLinhas().size());
    EXPECT_EQ(r.textoAtual.toUtf8(), duasMudancas());

    // A byte-order mark stays in the present text.
    turno(u"bom.txt"_s,
          QByteArray("\xEF\xBB\xBF"
                     "um\n"),
          QByteArray("\xEF\xBB\xBF"
                     "dois\n"));
    r = revisar(arquivo(u"bom.txt"_s));
    ASSERT_FALSE(r.binario);
    // The literal is split after the mark because a hex escape swallows every hex digit that
    // follows: the d of "dois" would be read as part of \xBF.
    EXPECT_EQ(r.textoAtual.toUtf8(), QByteArray("\xEF\xBB\xBF"
                                                "dois\n"));

    // A zero byte or broken UTF-8 is binary: both lengths, no diff.
    turno(u"bin.dat"_s, QByteArray("a\0b", 3), QByteArray("abc\xff"));
    // The before-state needs its length given as 3, since a QByteArray built from a plain string
    // ends at the zero byte. The after-state is broken because 0xFF never occurs in UTF-8.
    r = revisar(arquivo(u"bin.dat"_s));
    EXPECT_TRUE(r.binario);
    EXPECT_FALSE(r.conflito);
    EXPECT_EQ(r.bytesAntes, 3);
    EXPECT_EQ(r.bytesDepois, 4);
    EXPECT_FALSE(r.diff);

    // Changed by hand after the turn: a conflict, said in words.
    apoio::escreverArquivo(arquivo(u"a.txt"_s), "à mão\n");
    r = revisar(arquivo(u"a.txt"_s));
    EXPECT_TRUE(r.conflito);
    EXPECT_EQ(r.aviso, u"O arquivo mudou depois deste turno."_s);

    // A before-state no longer kept anywhere: conflict and binary, the reason in the notice.
    QDir(Checkpoints::pastaDoCofre()).removeRecursively();
    // The round trip through JSON leaves only what the stored form carries, so with the vault
    // folder gone the before-state cannot be read back.
    CheckpointDoTurno semBytes = *CheckpointDoTurno::deJson(c.paraJson());
    r = revisarEm(semBytes, arquivo(u"bom.txt"_s));
    EXPECT_TRUE(r.conflito);
    EXPECT_TRUE(r.binario);
    EXPECT_EQ(r.aviso, u"Não foi possível proteger o cofre neste aparelho."_s);
    EXPECT_THROW(aceitarTodos(semBytes), ErroDeEstado);

    EXPECT_THROW(revisar(arquivo(u"fora.txt"_s)), ErroDeEstado);
}

TEST_F(RevisaoDoArquivo, UndoingOneHunkPutsItsOldLinesBackByteForByte) {
    for (const QByteArray quebra : {QByteArray("\n"), QByteArray("\r\n")}) {
        // One name per break style: both files join the same checkpoint, so the second round runs
        // with lf.txt already restored and crlf.txt pending.
        const QString nome = quebra == "\n" ? u"lf.txt"_s : u"crlf.txt"_s;
        turno(nome, dezLinhas(quebra), duasMudancas(quebra));
        const QList<int> ids = hunks(nome);
        ASSERT_EQ(ids.size(), 2);

        const ResultadoDeRestauracao r =
            desfazerHunk(arquivo(nome), ids[1]);
        EXPECT_TRUE(r.concluiu());
        EXPECT_EQ(r.restaurados, QStringList{arquivo(nome)});
        QByteArray esperado = dezLinhas(quebra);
        esperado.replace(comQuebra("linha 2", quebra), comQuebra("LINHA DOIS", quebra));
        EXPECT_EQ(ler(arquivo(nome)), esperado);
        EXPECT_EQ(c.arquivo(arquivo(nome))->revisao, u"parcial"_s);
        EXPECT_TRUE(c.podeDesfazer());

        // The last hunk brings the file back to its before-state: restored.
        const QList<int> resto = hunks(nome);
        ASSERT_EQ(resto.size(), 1);
        EXPECT_TRUE(desfazerHunk(arquivo(nome), resto[0]).concluiu());
        EXPECT_EQ(ler(arquivo(nome)), dezLinhas(quebra));
        EXPECT_TRUE(c.arquivo(arquivo(nome))->restaurado);
    }
    // The checkpoint as a whole counts as restored only now that both of its files are.
    EXPECT_FALSE(c.podeDesfazer());
    EXPECT_EQ(c.estado, u"restaurado"_s);
}

TEST_F(RevisaoDoArquivo, UndoingTheOnlyHunkOfACreatedFileRemovesIt) {
    turno(u"novo.txt"_s, std::nullopt, QByteArray("criado\n"));
    const QList<int> ids = hunks(u"novo.txt"_s);
    ASSERT_EQ(ids.size(), 1);
    EXPECT_TRUE(desfazerHunk(arquivo(u"novo.txt"_s), ids[0]).concluiu());
    // The before-state was recorded as absent, not as empty content, so the undo deletes the file
    // and does not leave one of zero bytes.
    EXPECT_FALSE(QFile::exists(arquivo(u"novo.txt"_s)));
    EXPECT_TRUE(c.arquivo(arquivo(u"novo.txt"_s))->restaurado);
}

TEST_F(RevisaoDoArquivo, HunkUndoRefusalsComeBackInTheResultAndChangeNothing) {
    turno(u"a.txt"_s, dezLinhas(), duasMudancas());
    turno(u"bin.dat"_s, QByteArray("a\0b", 3), QByteArray("a\0c", 3));
    // Read while the file still matches the turn, so that the hand edit further down is the only
    // reason for the refusal.
    const QList<int> ids = hunks(u"a.txt"_s);

    ResultadoDeRestauracao r = desfazerHunk(arquivo(u"a.txt"_s), 999);
    EXPECT_EQ(r.erros, QStringList{arquivo(u"a.txt"_s) + u": o trecho já não existe."_s});
    // The id plays no part here: a binary file has no diff, hence no hunks to look it up in.
    r = desfazerHunk(arquivo(u"bin.dat"_s), 0);
    EXPECT_EQ(r.erros, QStringList{arquivo(u"bin.dat"_s) + u": arquivo binário não aceita hunk."_s});

    // The person's own edit after the turn is never overwritten.
    apoio::escreverArquivo(arquivo(u"a.txt"_s), "à mão\n");
    r = desfazerHunk(arquivo(u"a.txt"_s), ids[0]);
    // A file changed since is listed under conflitos, not erros, and that is enough for concluiu()
    // to be false.
    EXPECT_EQ(r.conflitos, QStringList{arquivo(u"a.txt"_s)});
    EXPECT_FALSE(r.concluiu());
    EXPECT_EQ(ler(arquivo(u"a.txt"_s)), QByteArray("à mão\n"));
}

TEST_F(RevisaoDoArquivo, AcceptingHunksOneByOneEndsAccepted) {
    turno(u"a.txt"_s, dezLinhas(), duasMudancas());
    const QList<int> ids = hunks(u"a.txt"_s);
    ASSERT_EQ(ids.size(), 2);

    aceitarHunk(arquivo(u"a.txt"_s), ids[0]);
    EXPECT_EQ(c.arquivo(arquivo(u"a.txt"_s))->revisao, u"parcial"_s);
    aceitarHunk(arquivo(u"a.txt"_s), ids[0]); // once only
    EXPECT_EQ(c.arquivo(arquivo(u"a.txt"_s))->trechosAceitos.size(), 1);
    aceitarHunk(arquivo(u"a.txt"_s), ids[1]);
    EXPECT_EQ(c.arquivo(arquivo(u"a.txt"_s))->revisao, u"aceita"_s);
    EXPECT_EQ(ler(arquivo(u"a.txt"_s)), duasMudancas()); // accepting writes nothing

    // The keys travel with the stored form.
    EXPECT_EQ(CheckpointDoTurno::deJson(c.paraJson())->arquivo(arquivo(u"a.txt"_s))->trechosAceitos,
              c.arquivo(arquivo(u"a.txt"_s))->trechosAceitos);

    // Undoing a hunk of an accepted file keeps the other hunk accepted.
    ASSERT_TRUE(desfazerHunk(arquivo(u"a.txt"_s), ids[1]).concluiu());
    // The undone hunk loses its key and the other keeps it: its old start and its lines are the
    // same as before.
    EXPECT_EQ(c.arquivo(arquivo(u"a.txt"_s))->trechosAceitos.size(), 1);

    EXPECT_THROW(aceitarHunk(arquivo(u"a.txt"_s), 999), ErroDeEstado);
    apoio::escreverArquivo(arquivo(u"a.txt"_s), "à mão\n");
    // The message is compared too, so the throw is caught by hand; ADD_FAILURE covers the case
    // where nothing is thrown.
    try {
        aceitarHunk(arquivo(u"a.txt"_s), ids[0]);
        ADD_FAILURE() << "accepted a hunk of a file changed since";
    } catch (const ErroDeEstado& e) {
        EXPECT_EQ(e.mensagem(), u"O arquivo mudou depois deste turno. Revise novamente."_s);
    }
}

TEST_F(RevisaoDoArquivo, AcceptingAFileRefusesOneRestoredOrChangedSince) {
    // Three files with the same change meet different fates: a.txt is restored, b.txt is edited by
    // hand and c.txt is left as the turn made it.
    turno(u"a.txt"_s, QByteArray("a\n"), QByteArray("b\n"));
    turno(u"b.txt"_s, QByteArray("a\n"), QByteArray("b\n"));
    turno(u"c.txt"_s, QByteArray("a\n"), QByteArray("b\n"));
    ASSERT_TRUE(
        Checkpoints::restaurar(apoio::acessoDoProcesso(), c, QStringList{arquivo(u"a.txt"_s)}).concluiu());
    apoio::escreverArquivo(arquivo(u"b.txt"_s), "à mão\n");

    const struct {
        QString nome;
        QString erro;
    } casos[] = {
        {u"a.txt"_s, u"Esta alteração já foi desfeita."_s},
        {u"b.txt"_s, u"O arquivo mudou depois deste turno. Revise novamente."_s},
        {u"c.txt"_s, QString()},
    };
    for (const auto& caso : casos) {
        // Stays empty when nothing is thrown, so one comparison covers both the refusals and the
        // success of c.txt.
        QString erro;
        try {
            EXPECT_EQ(aceitar(arquivo(caso.nome)), arquivo(caso.nome));
        } catch (const ErroDeEstado& e) {
            erro = e.mensagem();
        }
        EXPECT_EQ(erro, caso.erro) << caso.nome.toStdString();
    }
    // b.txt changed by hand: accepting everything refuses the lot and marks nothing.
    EXPECT_THROW(aceitarTodos(c), ErroDeEstado);
    EXPECT_EQ(c.arquivo(arquivo(u"b.txt"_s))->revisao, u"pendente"_s);
}

TEST(DiffReverter, RefusesAHunkThatMovedOrChanged) {
    const QString antes = u"a\nb\nc\n"_s;
    const QString depois = u"a\nB\nc\n"_s;
    const DiffProfissional d = DiffProfissional::criar(antes, depois);
    ASSERT_EQ(d.hunks.size(), 1);
    EXPECT_EQ(DiffProfissional::reverter(depois, d.hunks[0]), antes);
    EXPECT_THROW(DiffProfissional::reverter(u"a\n"_s, d.hunks[0]), ErroDeEstado);
    EXPECT_THROW(DiffProfissional::reverter(u"a\nX\nc\n"_s, d.hunks[0]), ErroDeEstado);
    // Each line keeps its own break and the last may have none, so joining the pieces gives the
    // text back exactly, even with mixed breaks.
    EXPECT_EQ(DiffProfissional::linhas(u"x\r\ny"_s), (QList<QString>{u"x\r\n"_s, u"y"_s}));
}

TEST(ChaveDoTrecho, IsTheDigestOfTheCompactJsonOfItsPlaceAndLines) {
    HunkDoDiff h;
    h.inicioAntigo = 3;
    h.linhasAntigas = {u"a\"b\\\n"_s, u"\t\x01é\r\n"_s};
    h.linhasNovas = {u"x\n"_s};
    // Quotes and backslashes escaped, short escapes for tab and line breaks, \u00XX in lower
    // case for other control characters, everything else as it is.
    const QByteArray texto(R"([3,["a\"b\\\n","\t\u0001é\r\n"],["x\n"]])");
    EXPECT_EQ(RevisaoDoCheckpoint::chaveDoTrecho(h),
              QString::fromLatin1(QCryptographicHash::hash(texto, QCryptographicHash::Sha256).toHex()));
    // Stored keys were made this way: the value is fixed.
    EXPECT_EQ(RevisaoDoCheckpoint::chaveDoTrecho(h),
              u"e47da21e5e80e8eb139ab938bcb8f8ce3eef6b5aaea21447133cbc75610e65e5"_s);
    // Both values can shift when an earlier hunk is undone, while the old start is counted in the
    // before-state and stays put. A key that used them would lose track of accepted hunks.
    h.id = 9;
    h.inicioNovo = 40;
    EXPECT_EQ(RevisaoDoCheckpoint::chaveDoTrecho(h),
              u"e47da21e5e80e8eb139ab938bcb8f8ce3eef6b5aaea21447133cbc75610e65e5"_s)
        << "the id and the new start are not part of the key";
}

namespace {

// A file of an isolated work area: the turn changed `area/a.txt`, whose real place is
// `projeto/a.txt`, still holding the before content.
class RevisaoDaArea : public RevisaoDoArquivo {
protected:
    // The base must run first: arquivo() builds on raiz, which is empty until then.
    void SetUp() override {
        RevisaoDoArquivo::SetUp();
        QDir().mkpath(arquivo(u"area"_s));
        QDir().mkpath(arquivo(u"projeto"_s));
        apoio::escreverArquivo(arquivo(u"projeto/a.txt"_s), dezLinhas());
        turno(u"area/a.txt"_s, dezLinhas(), duasMudancas());
        // Set after turno, because the entry exists only once the turn has been recorded.
        c.arquivos[0].caminhoDestino = arquivo(u"projeto/a.txt"_s);
    }
    // Found by index and not by path, since accepting the whole file changes the entry's caminho
    // to the project file.
    ArquivoDoCheckpoint& entrada() { return c.arquivos[0]; }
};

} // namespace

TEST_F(RevisaoDaArea, AcceptingTheHunksInEitherOrderGivesTheSameDestination) {
    const QList<int> ids = hunks(u"area/a.txt"_s);
    ASSERT_EQ(ids.size(), 2);
    const CheckpointDoTurno inicio = c;
    QByteArray resultados[2];
    for (int ordem = 0; ordem < 2; ++ordem) {
        c = inicio;
        // Assigning c resets only the record in memory, so the project file has to be put back on
        // disk as well. Accepting leaves the area file as it was.
        apoio::escreverArquivo(arquivo(u"projeto/a.txt"_s), dezLinhas());
        aceitarHunk(arquivo(u"area/a.txt"_s), ids[ordem]);
        QByteArray so = dezLinhas();
        so.replace(ordem == 0 ? QByteArray("linha 2\n") : QByteArray("linha 10\n"),
                   ordem == 0 ? QByteArray("LINHA DOIS\n") : QByteArray("LINHA DEZ\n"));
        EXPECT_EQ(ler(arquivo(u"projeto/a.txt"_s)), so) << "one hunk: only it reaches the project";
        EXPECT_EQ(entrada().revisao, u"parcial"_s);
        // The recorded hash follows each write to the destination, so the second accept can build
        // on the first one's result.
        EXPECT_EQ(entrada().hashDestinoDepois, Checkpoints::hash(so));
        aceitarHunk(arquivo(u"area/a.txt"_s), ids[1 - ordem]);
        resultados[ordem] = ler(arquivo(u"projeto/a.txt"_s));
        // Every hunk accepted: the entry now names the real file, accepted.
        EXPECT_EQ(entrada().caminho, arquivo(u"projeto/a.txt"_s));
        EXPECT_TRUE(entrada().caminhoDestino.isEmpty());
        EXPECT_EQ(entrada().revisao, u"aceita"_s);
    }
    EXPECT_EQ(resultados[0], duasMudancas());
    EXPECT_EQ(resultados[1], duasMudancas());
}

TEST_F(RevisaoDaArea, UndoingAnAcceptedHunkRewritesAreaAndDestination) {
    const QList<int> ids = hunks(u"area/a.txt"_s);
    ASSERT_EQ(ids.size(), 2);
    aceitarHunk(arquivo(u"area/a.txt"_s), ids[0]);
    const ResultadoDeRestauracao r = desfazerHunk(arquivo(u"area/a.txt"_s), ids[0]);
    EXPECT_TRUE(r.concluiu()) << r.erros.join(u"; "_s).toStdString();
    QByteArray soDez = dezLinhas();
    soDez.replace("linha 10\n", "LINHA DEZ\n");
    EXPECT_EQ(ler(arquivo(u"area/a.txt"_s)), soDez);
    EXPECT_EQ(ler(arquivo(u"projeto/a.txt"_s)), dezLinhas());
    EXPECT_TRUE(entrada().trechosAceitos.isEmpty());
    // The rewritten area file becomes the new after-state; otherwise the next review would take
    // the undo for a hand edit.
    EXPECT_EQ(entrada().hashDepois, Checkpoints::hash(soDez));
    EXPECT_EQ(entrada().revisao, u"parcial"_s);

    // The destination edited by hand: the review sees it, accepting refuses and writes nothing.
    apoio::escreverArquivo(arquivo(u"projeto/a.txt"_s), "à mão\n");
    QString falha;
    try {
        aceitarHunk(arquivo(u"area/a.txt"_s), hunks(u"area/a.txt"_s)[0]);
    } catch (const ErroDeEstado& e) {
        falha = e.mensagem();
    }
    EXPECT_EQ(falha, u"O arquivo mudou depois deste turno. Revise novamente."_s);
    EXPECT_EQ(ler(arquivo(u"projeto/a.txt"_s)), "à mão\n");
    EXPECT_EQ(ler(arquivo(u"area/a.txt"_s)), soDez);
}

TEST_F(RevisaoDaArea, AcceptingTheWholeFileCopiesItToTheProjectAndRestoringPutsBothBack) {
    const CheckpointDoTurno inicio = c;
    EXPECT_EQ(aceitar(arquivo(u"area/a.txt"_s)), arquivo(u"projeto/a.txt"_s));
    EXPECT_EQ(ler(arquivo(u"projeto/a.txt"_s)), duasMudancas());
    EXPECT_EQ(entrada().caminho, arquivo(u"projeto/a.txt"_s));
    EXPECT_EQ(entrada().revisao, u"aceita"_s);

    // Undoing the area file with its destination recorded: both go back.
    c = inicio;
    apoio::escreverArquivo(arquivo(u"projeto/a.txt"_s), duasMudancas());
    // Stands in for an accept that wrote the destination: with this hash recorded, the restore
    // knows the project file's content as the turn's own and may replace it.
    entrada().hashDestinoDepois = Checkpoints::hash(duasMudancas());
    const ResultadoDeRestauracao r = Checkpoints::restaurar(apoio::acessoDoProcesso(), c);
    EXPECT_TRUE(r.concluiu()) << r.erros.join(u"; "_s).toStdString();
    EXPECT_EQ(ler(arquivo(u"area/a.txt"_s)), dezLinhas());
    EXPECT_EQ(ler(arquivo(u"projeto/a.txt"_s)), dezLinhas());
    EXPECT_EQ(entrada().hashDestinoDepois, entrada().hashAntes);
}
