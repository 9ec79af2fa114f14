/*
 * Exercises the learning guide: the order of its steps, the place kept for each account, failed
 * saves, observed steps and the draft typed in the composer. Changes apply in memory at once but
 * reach the disk later, so the tests wait with salvo() before they look at a file or at the
 * failure flag. The guide's folder is shared by the fixture's tests, which is why it is cleared
 * around each one.
 */
#include "aprender/aprender_lumora.h"

#include "apoio/tarefa.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Gives each test a guide of its own and an empty place on disk. The account "x" serves only to
// find the folder that holds the files.
class GuiaDeAprender : public ::testing::Test {
protected:
    void SetUp() override {
        QDir(QFileInfo(AprenderLumora::arquivoDe(u"x"_s)).absolutePath()).removeRecursively();
    }
    void TearDown() override {
        // Pending saves must end first, or a late write could bring the folder back after its
        // removal.
        apoio::girarAte([this] { return _guia.gravacoesPendentes() == 0; });
        const QString pasta = QFileInfo(AprenderLumora::arquivoDe(u"x"_s)).absolutePath();
        // The failed-save test can leave a plain file at this path, which removeRecursively would
        // not delete. On a real folder this call has no effect.
        QFile::remove(pasta);
        QDir(pasta).removeRecursively();
    }
    // True means no save is pending any more, not that the save worked; falhouAoSalvar() tells
    // that.
    bool salvo() {
        return apoio::girarAte([this] { return _guia.gravacoesPendentes() == 0; });
    }
    AprenderLumora _guia;
};

} // namespace

TEST_F(GuiaDeAprender, StepsFollowTheProfileAndMoveBackAndOn) {
    struct Caso {
        std::optional<PerfilAprender> perfil;
        const char* ultimo;
    };
    // Four steps are common and the fifth depends on the profile; with no profile chosen it is the
    // beginner's one.
    for (const Caso& c :
         {Caso{std::nullopt, "perfil-iniciante"}, Caso{PerfilAprender::trabalho, "perfil-trabalho"},
          Caso{PerfilAprender::programar, "perfil-programar"},
          Caso{PerfilAprender::equipe, "perfil-equipe"}}) {
        ProgressoAprender p;
        p.perfil = c.perfil;
        EXPECT_EQ(p.passos(), (QStringList{u"rascunho"_s, u"modelo"_s, u"biblioteca"_s, u"ajustes"_s,
                                           QString::fromLatin1(c.ultimo)}));
    }

    ProgressoAprender p;
    EXPECT_FALSE(p.passoAtual()) << "not active";
    p.ativo = true;
    EXPECT_EQ(p.passoAtual(), u"rascunho"_s);
    p.voltar();
    EXPECT_EQ(p.posicao, 0) << "nothing before the first step";
    // From here the position goes 0, 1, 2 with the two skips, back to 1, then 5 after four more.
    // Five is the number of steps, so no step is current there and a further skip leaves it at 5.
    p.feitos.insert(u"rascunho"_s);
    p.pular();
    EXPECT_EQ(p.passoAtual(), u"modelo"_s);
    EXPECT_FALSE(p.pulados.contains(u"rascunho"_s)) << "a step already done is not recorded as skipped";
    p.pular();
    EXPECT_TRUE(p.pulados.contains(u"modelo"_s));
    p.voltar();
    EXPECT_EQ(p.passoAtual(), u"modelo"_s);
    for (int i = 0; i < 4; ++i)
        p.pular();
    EXPECT_FALSE(p.passoAtual()) << "run past the last step";
    p.pular();
    EXPECT_EQ(p.posicao, 5) << "skipping past the end moves nothing";

    // Kept as JSON and read back; a malformed file gives the defaults.
    p.perfil = PerfilAprender::equipe;
    EXPECT_EQ(ProgressoAprender::deJson(p.paraJson()), p);
    // Each field is unusable in its own way: text for a number, an unknown profile, a number for a
    // boolean. All fall back to the defaults, as does a document that is not an object.
    EXPECT_EQ(ProgressoAprender::deJson(Json::parse(R"({"posicao":"2","perfil":"outro","ativo":1})")),
              ProgressoAprender{});
    EXPECT_EQ(ProgressoAprender::deJson(Json::array()), ProgressoAprender{});
}

TEST_F(GuiaDeAprender, EachAccountKeepsItsOwnPlaceOnDisk) {
    AprenderLumora& guia = _guia;
    guia.usarConta(u"ana@exemplo.com"_s);
    const int geracao = guia.geracao();
    guia.mudar([](ProgressoAprender& p) {
        p.ativo = true;
        p.posicao = 2;
    });
    EXPECT_EQ(guia.progresso().posicao, 2) << "applied at once";
    ASSERT_TRUE(salvo());
    EXPECT_FALSE(guia.falhouAoSalvar());
    EXPECT_TRUE(QFile::exists(AprenderLumora::arquivoDe(u"ana@exemplo.com"_s)));
    EXPECT_FALSE(AprenderLumora::arquivoDe(u"../ana"_s).contains(u".."_s)) << "the key never becomes a path";

    guia.usarConta(u"bia"_s);
    // The generation changes with the account, which lets a caller holding the older number be
    // told apart.
    EXPECT_NE(guia.geracao(), geracao);
    EXPECT_FALSE(guia.progresso().ativo) << "another account starts afresh";
    // An empty account name stands for the guest, kept under "convidado".
    guia.usarConta(QString());
    EXPECT_EQ(guia.conta(), u"convidado"_s);

    // A guide started afresh, as in the next run, reads the account's place from its file.
    AprenderLumora outra;
    outra.usarConta(u"ana@exemplo.com"_s);
    EXPECT_TRUE(outra.progresso().ativo);
    // Position 2 was saved, and counting from zero the third step is "biblioteca".
    EXPECT_EQ(outra.progresso().passoAtual(), u"biblioteca"_s);
}

TEST_F(GuiaDeAprender, AFailedSaveIsToldUntilALaterOneSucceeds) {
    AprenderLumora& guia = _guia;
    guia.usarConta(u"ana"_s);
    // A file where the guide's folder should be: the save cannot write.
    const QString pasta = QFileInfo(AprenderLumora::arquivoDe(u"ana"_s)).absolutePath();
    // Only the parent is created: the file below needs it, and could not be opened if the folder
    // itself existed.
    QDir().mkpath(QFileInfo(pasta).absolutePath());
    {
        QFile bloqueio(pasta);
        ASSERT_TRUE(bloqueio.open(QIODevice::WriteOnly));
    }
    guia.mudar([](ProgressoAprender& p) { p.ativo = true; });
    ASSERT_TRUE(salvo());
    EXPECT_TRUE(guia.falhouAoSalvar());
    EXPECT_TRUE(guia.progresso().ativo) << "the change stays in use";

    QFile::remove(pasta);
    // An empty function changes no progress but still asks for a save, so this is a plain retry
    // now that the path is free.
    guia.mudar({});
    ASSERT_TRUE(salvo());
    EXPECT_FALSE(guia.falhouAoSalvar());
    EXPECT_TRUE(QFile::exists(AprenderLumora::arquivoDe(u"ana"_s)));
}

// Covers the two conditions for a step to count: it must be the current one, and a generation
// passed along must match the guide's. A step that counts becomes done, loses its skipped mark and
// moves the guide on.
TEST_F(GuiaDeAprender, AStepIsObservedOnlyWhenCurrentAndForTheSameAccount) {
    AprenderLumora& guia = _guia;
    guia.usarConta(u"ana"_s);
    guia.mudar([](ProgressoAprender& p) {
        p.ativo = true;
        p.perfil = PerfilAprender::trabalho;
        p.pulados.insert(u"rascunho"_s); // skipped once, taken again
    });
    ASSERT_TRUE(salvo());
    const int geracao = guia.geracao();

    guia.observar(u"modelo"_s); // not the current step: nothing
    EXPECT_EQ(guia.progresso().posicao, 0);
    guia.observar(u"rascunho"_s, geracao);
    EXPECT_EQ(guia.progresso().passoAtual(), u"modelo"_s);
    EXPECT_TRUE(guia.progresso().feitos.contains(u"rascunho"_s));
    EXPECT_FALSE(guia.progresso().pulados.contains(u"rascunho"_s));
    ASSERT_TRUE(salvo());

    // A screen opened under another account reports nothing.
    guia.usarConta(u"bia"_s);
    // Going away and back restores ana's place but not the old generation, so the number taken
    // earlier is refused even though the account name is the same again.
    guia.usarConta(u"ana"_s);
    EXPECT_EQ(guia.progresso().passoAtual(), u"modelo"_s);
    guia.observar(u"modelo"_s, geracao);
    EXPECT_EQ(guia.progresso().passoAtual(), u"modelo"_s);
    guia.observar(u"modelo"_s, guia.geracao());
    EXPECT_EQ(guia.progresso().passoAtual(), u"biblioteca"_s);
}

TEST(RascunhoDoGuiaNoCompositor, ADraftCompletesItsStepAndBlanksClearTheFlag) {
    ProgressoAprender rascunho;
    rascunho.ativo = true;
    ProgressoAprender perfil = rascunho;
    // Position 4 is the fifth step, the profile's own; no profile is set, so it is
    // "perfil-iniciante".
    perfil.posicao = 4;
    ProgressoAprender parado; // no current step

    // Each row gives a text, the step it should complete and the flag afterwards. "doze letras!"
    // has 4 + 1 + 7 = 12 characters, just enough for the draft step. The profile step counts lines
    // that are not blank: "quero\n\n  \ncontexto" has two among its four and falls short, while
    // the next row has three.
    const struct {
        const char* caso;
        const ProgressoAprender* progresso;
        QString texto;
        std::optional<QString> passo;
        bool rascunhoDepois;
    } casos[] = {
        {"11 letters are not enough", &rascunho, u"  onze letra  "_s, std::nullopt, true},
        {"12 code points complete the draft", &rascunho, u"doze letras!"_s, u"rascunho"_s, true},
        {"characters outside the basic plane count once", &rascunho, u"😀😀😀😀😀😀😀😀😀😀😀😀"_s, u"rascunho"_s, true},
        {"blanks clear the flag", &rascunho, u" \n "_s, std::nullopt, false},
        {"two full lines are not a request", &perfil, u"quero\n\n  \ncontexto"_s, std::nullopt, true},
        {"three full lines are", &perfil, u"quero\ncontexto\n\n formato "_s, u"perfil-iniciante"_s, true},
        {"a long draft with the guide stopped completes nothing", &parado, u"uma pergunta bem longa"_s,
         std::nullopt, false},
    };
    for (const auto& c : casos) {
        // A new object for each row, so no flag carries over from the row before.
        RascunhoDoGuia r;
        EXPECT_EQ(r.editar(c.texto, *c.progresso), c.passo) << c.caso;
        EXPECT_EQ(r.temRascunho(), c.rascunhoDepois) << c.caso;
    }

    // With the guide stopped a non-blank text keeps the flag as it was.
    RascunhoDoGuia r;
    // Seven characters are too few to complete the step, yet enough to raise the flag.
    r.editar(u"exemplo"_s, rascunho);
    ASSERT_TRUE(r.temRascunho());
    r.editar(u"exemplo mudado"_s, parado);
    EXPECT_TRUE(r.temRascunho());
    // Blank text clears the flag even with the guide stopped; only non-blank text leaves it alone
    // then.
    r.editar(QString(), parado);
    EXPECT_FALSE(r.temRascunho());
}
