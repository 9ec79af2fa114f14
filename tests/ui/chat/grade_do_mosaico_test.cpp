#include "core/app_state/servicos.h"
#include "ui/chat/grade_do_mosaico.h"

#include "apoio/captura.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/estado_apoio.h"
#include "plataforma/movimento_reduzido.h"
#include "ui/base/area_trabalho.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/navegador.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tela_no_layout.h"
#include "ui/base/tema.h"
#include "ui/chat/apoio_da_pagina.h"
#include "ui/chat/chat_page.h"
#include "ui/chat/painel_de_chat.h"

#include <QVBoxLayout>

using namespace estado_teste;
using namespace Qt::StringLiterals;
using grade_do_mosaico::Lugar;

TEST(GradeDoMosaicoRegras, CellsByHowManyPanels) {
    struct Caso {
        int outros;
        QList<Lugar> lugares;
    };
    const Caso casos[] = {
        {0, {{0, 0, 1, 1}}},
        {1, {{0, 0, 1, 1}, {0, 1, 1, 1}}},
        {2, {{0, 0, 2, 1}, {0, 1, 1, 1}, {1, 1, 1, 1}}},
        {3, {{0, 0, 1, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}, {1, 1, 1, 1}}},
        // Further ids are not shown.
        {5, {{0, 0, 1, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}, {1, 1, 1, 1}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.outros);
        EXPECT_EQ(grade_do_mosaico::lugares(c.outros), c.lugares);
    }
    EXPECT_EQ(grade_do_mosaico::outrosPaineis({u"a"_s, u"b"_s, u"c"_s, u"d"_s}, u"b"_s),
              (QStringList{u"a"_s, u"c"_s, u"d"_s}));
    EXPECT_EQ(grade_do_mosaico::outrosPaineis({u"a"_s, u"b"_s, u"c"_s, u"d"_s}, u"x"_s),
              (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    EXPECT_TRUE(grade_do_mosaico::outrosPaineis({u"a"_s}, u"a"_s).isEmpty());
}

namespace {

// The chat page in a window, its open conversation "aberta", and three other stored
// conversations to open beside it.
class GradeNaPagina : public PaginaNaJanela {
protected:
    void SetUp() override {
        PaginaNaJanela::SetUp();
        for (const QString& id : {u"aberta"_s, u"b"_s, u"c"_s, u"d"_s}) {
            Conversation c = nova(id);
            c.title = u"Conversa "_s + id;
            aguardar(servicos::db().upsertConversation(c));
            aguardar(servicos::db().upsertMessage(usuario(id, u"Olá de "_s + id, 1000)));
        }
        estado().conversaAberta().mudarAtual(*aguardar(servicos::db().getConversation(u"aberta"_s)));
        estado().conversaAberta().mudarMensagens(mensagensDe(u"aberta"_s));
        montar({1400, 800});
        avisarMudancaDosServicos();
        girar();
    }
    GradeDoMosaico* grade() const { return pagina->findChild<GradeDoMosaico*>(); }
    QStringList paineis() const {
        QStringList ids;
        for (PainelDeChat* p : grade()->paineis())
            ids << p->conversaId();
        return ids;
    }
};

} // namespace

TEST_F(GradeNaPagina, PanelsJoinTheMainCellByCount) {
    ASSERT_NE(grade(), nullptr);
    QWidget* celula = grade()->celula();
    EXPECT_EQ(celula->objectName(), u"celula-principal-do-mosaico"_s);
    EXPECT_TRUE(paineis().isEmpty());
    EXPECT_EQ(servicos_ui::areaTrabalho().tetoDoMosaico(), 3);

    servicos_ui::areaTrabalho().abrirNoMosaico(u"b"_s);
    girar();
    ASSERT_EQ(paineis(), QStringList{u"b"_s});
    PainelDeChat* b = grade()->paineis().first();
    EXPECT_EQ(b->objectName(), u"mosaico-b"_s);
    // Side by side, equal widths, a 2 px gap around and between.
    EXPECT_EQ(celula->geometry().top(), 2);
    EXPECT_NEAR(celula->width(), b->width(), 2);
    EXPECT_EQ(b->geometry().left() - celula->geometry().right() - 1, 2);
    ate([&] { return b->conversa().has_value(); });
    capturar(u"mosaico_um_painel"_s);

    servicos_ui::areaTrabalho().abrirNoMosaico(u"c"_s);
    servicos_ui::areaTrabalho().abrirNoMosaico(u"d"_s);
    girar();
    ASSERT_EQ(paineis(), (QStringList{u"b"_s, u"c"_s, u"d"_s}));
    EXPECT_EQ(grade()->paineis().first(), b) << "a panel keeps its widget while its id stays";
    const QList<PainelDeChat*> tres = grade()->paineis();
    EXPECT_EQ(tres[0]->geometry().top(), celula->geometry().top());
    EXPECT_GT(tres[1]->geometry().top(), celula->geometry().bottom()) << "second row";
    EXPECT_EQ(tres[1]->geometry().left(), celula->geometry().left());
    ate([&] {
        for (PainelDeChat* p : grade()->paineis())
            if (!p->conversa()) return false;
        return true;
    });
    capturar(u"mosaico_tres_paineis"_s);

    // Opening one of them in the main chat shows it once, as the main cell.
    aguardar(estado().conversaAberta().abrirConversa(u"c"_s));
    girar();
    EXPECT_EQ(paineis(), (QStringList{u"b"_s, u"d"_s}));
    const QList<PainelDeChat*> dois = grade()->paineis();
    EXPECT_EQ(celula->height(), grade()->height() - 4) << "the main cell takes the left half, whole height";
    EXPECT_LT(dois[0]->geometry().bottom(), dois[1]->geometry().top());

    // Narrow: no panels, the ids wait in the mosaic.
    janela->resize(899, 800);
    girar();
    EXPECT_TRUE(paineis().isEmpty());
    EXPECT_EQ(servicos_ui::areaTrabalho().mosaico().size(), 3);
    janela->resize(1400, 800);
    girar();
    EXPECT_EQ(paineis(), (QStringList{u"b"_s, u"d"_s}));
}
