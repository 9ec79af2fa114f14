#include "aprender/aprender_lumora.h"

#include "apoio/tarefa.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class GuiaDeAprender : public ::testing::Test {
protected:
    void SetUp() override {
        QDir(QFileInfo(AprenderLumora::arquivoDe(u"x"_s)).absolutePath()).removeRecursively();
        AprenderLumora::instance().reiniciarParaTeste();
    }
    void TearDown() override {
        apoio::girarAte([] { return AprenderLumora::instance().gravacoesPendentes() == 0; });
        const QString pasta = QFileInfo(AprenderLumora::arquivoDe(u"x"_s)).absolutePath();
        QFile::remove(pasta);
        QDir(pasta).removeRecursively();
        AprenderLumora::instance().reiniciarParaTeste();
    }
    static bool salvo() {
        return apoio::girarAte([] { return AprenderLumora::instance().gravacoesPendentes() == 0; });
    }
};

} // namespace

TEST_F(GuiaDeAprender, StepsFollowTheProfileAndMoveBackAndOn) {
    struct Caso {
        std::optional<PerfilAprender> perfil;
        const char* ultimo;
    };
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
    EXPECT_EQ(ProgressoAprender::deJson(Json::parse(R"({"posicao":"2","perfil":"outro","ativo":1})")),
              ProgressoAprender{});
    EXPECT_EQ(ProgressoAprender::deJson(Json::array()), ProgressoAprender{});
}

TEST_F(GuiaDeAprender, EachAccountKeepsItsOwnPlaceOnDisk) {
    AprenderLumora& guia = AprenderLumora::instance();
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
    EXPECT_NE(guia.geracao(), geracao);
    EXPECT_FALSE(guia.progresso().ativo) << "another account starts afresh";
    guia.usarConta(QString());
    EXPECT_EQ(guia.conta(), u"convidado"_s);

    AprenderLumora::instance().reiniciarParaTeste();
    guia.usarConta(u"ana@exemplo.com"_s);
    EXPECT_TRUE(guia.progresso().ativo);
    EXPECT_EQ(guia.progresso().passoAtual(), u"biblioteca"_s);
}

TEST_F(GuiaDeAprender, AFailedSaveIsToldUntilALaterOneSucceeds) {
    AprenderLumora& guia = AprenderLumora::instance();
    guia.usarConta(u"ana"_s);
    // A file where the guide's folder should be: the save cannot write.
    const QString pasta = QFileInfo(AprenderLumora::arquivoDe(u"ana"_s)).absolutePath();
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
    guia.mudar({});
    ASSERT_TRUE(salvo());
    EXPECT_FALSE(guia.falhouAoSalvar());
    EXPECT_TRUE(QFile::exists(AprenderLumora::arquivoDe(u"ana"_s)));
}
