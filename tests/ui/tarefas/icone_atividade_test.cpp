// The activity badge: each tool's fixed style by the ordered rules, the reasoning style, the
// error mark winning over everything, and the dark theme's lightened colours.

#include "ui/tarefas/icone_atividade.h"

#include "apoio/captura.h"
#include "ui/base/tema.h"

#include <QHBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(IconeDeAtividade, EachToolTakesTheFirstMatchingStyle) {
    const struct {
        QString ferramenta, icone;
        // Colours are written as 0xRRGGBB with no alpha byte, so they can't be compared directly
        // with what QColor::rgb() returns.
        QRgb cor;
    } casos[] = {
        {u"mcp_agente"_s, u"hub"_s, 0x0F8A83},
        // "mcp" first: a name that also says "terminal" is still a hub.
        {u"mcp_terminal"_s, u"hub"_s, 0x0F8A83},
        {u"rodar_comando"_s, u"terminal"_s, 0x5872A8},
        {u"terminal_remoto"_s, u"terminal"_s, 0x5872A8},
        {u"abrir_no_aparelho"_s, u"expandir"_s, 0x5872A8},
        {u"gerar_imagem"_s, u"imagem"_s, 0xB87534},
        {u"listar_aparelhos"_s, u"imagem"_s, 0xB87534},
        {u"buscar_arquivos"_s, u"globo"_s, 0x16858B},
        {u"ler_pagina"_s, u"globo"_s, 0x16858B},
        {u"pesquisar_web"_s, u"globo"_s, 0x16858B},
        {u"navegar"_s, u"globo"_s, 0x16858B},
        {u"ler_arquivo"_s, u"documento"_s, 0x5872A8},
        {u"escrever_arquivo"_s, u"editar"_s, 0x328465},
        {u"editar_arquivo"_s, u"editar"_s, 0x328465},
        {u"aplicar_patch"_s, u"editar"_s, 0x328465},
        {u"criar_planilha"_s, u"tabela"_s, 0x328465},
        {u"editar_documento"_s, u"artigo"_s, 0x5872A8},
        {u"criar_apresentacao"_s, u"apresentacao"_s, 0xB87534},
        {u"listar_pasta"_s, u"pasta"_s, 0xB87534},
        {u"remover_arquivo"_s, u"lixeira"_s, 0xB87534},
        {u"validar_projeto"_s, u"plano"_s, 0x328465},
        {u"plano_de_trabalho"_s, u"plano"_s, 0x328465},
        {u"gerar_video"_s, u"brilhos"_s, 0x7A68A6},
        {QString(), u"brilhos"_s, 0x7A68A6},
        // Case-sensitive and exact: these match no rule.
        {u"MCP_agente"_s, u"brilhos"_s, 0x7A68A6},
        {u"Ler_arquivo"_s, u"brilhos"_s, 0x7A68A6},
        {u"ler_arquivo "_s, u"brilhos"_s, 0x7A68A6},
    };
    // The rows pin precedence as well as plain matches: "editar_documento" must give "artigo"
    // although "editar_arquivo" gives "editar", and "ler_pagina" must give "globo" although
    // "ler_arquivo" gives "documento". Reordering the rules breaks such pairs first.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.ferramenta.toStdString());
        const EstiloDeAtividade e = IconeDeAtividade::estilo(c.ferramenta);
        EXPECT_EQ(e.icone, c.icone);
        // QColor::rgb() sets the alpha byte to 0xFF, so 0xFF0F8A83 is masked down to 0x0F8A83
        // before the comparison.
        EXPECT_EQ(e.cor.rgb() & 0xFFFFFF, c.cor);
    }
    // Reasoning shares its colour with the fallback style, so the icon is what tells the two
    // apart.
    EXPECT_EQ(IconeDeAtividade::estiloDoRaciocinio(), (EstiloDeAtividade{u"lampada"_s, QColor(0x7A68A6)}));
}

TEST(IconeDeAtividade, AnErrorWinsOverRunningIconAndColour) {
    // The theme is set before anything is read: the expected error colour comes from it, and the
    // plain tool colours checked further down hold in the light theme.
    tema::aplicar(tema::Modo::claro, 1.0);
    const QColor erro = tema::atual().cores().erro;
    // All the competing inputs are given at once, a tool, the running flag, an icon and a colour,
    // so the error has to beat each of them.
    IconeDeAtividade falhou({.ferramenta = u"mcp_agente"_s,
                             .erro = true,
                             .tamanho = 23,
                             .rodando = true,
                             .icone = u"pasta"_s,
                             .cor = QColor(0x123456)});
    EXPECT_FALSE(falhou.girando());
    EXPECT_EQ(falhou.iconeMostrado(), u"erro"_s);
    EXPECT_EQ(falhou.cor(), erro);
    EXPECT_EQ(falhou.size(), QSize(23, 23));

    IconeDeAtividade rodando({.ferramenta = u"rodar_comando"_s, .tamanho = 18, .rodando = true});
    EXPECT_TRUE(rodando.girando());
    EXPECT_EQ(rodando.cor(), QColor(0x5872A8));
    // The running form ends: the icon comes back.
    rodando.definir({.ferramenta = u"rodar_comando"_s, .tamanho = 18});
    EXPECT_FALSE(rodando.girando());
    EXPECT_EQ(rodando.iconeMostrado(), u"terminal"_s);

    // No tool is named here, so the icon and the colour can come from nowhere but the caller.
    IconeDeAtividade proprio({.icone = u"pasta"_s, .cor = QColor(0x102030)});
    EXPECT_EQ(proprio.iconeMostrado(), u"pasta"_s);
    EXPECT_EQ(proprio.cor(), QColor(0x102030));
    // The tool alone would give "documento" in 0x5872A8; thinking replaces both the icon and the
    // colour.
    IconeDeAtividade pensando({.ferramenta = u"ler_arquivo"_s, .pensando = true});
    EXPECT_EQ(pensando.iconeMostrado(), u"lampada"_s);
    EXPECT_EQ(pensando.cor(), QColor(0x7A68A6));
}

TEST(IconeDeAtividade, TheDarkThemeLightensEveryColourButTheError) {
    tema::aplicar(tema::Modo::escuro, 1.0);
    // 30 % of the way to white: 0x0F + (0xFF - 0x0F) * 0.3 = 0x5A, and so on.
    const QColor hub = IconeDeAtividade::corFinal({.ferramenta = u"mcp_x"_s});
    // The tolerance of 1 accepts either way of rounding: green is 138 + 117 * 0.3 = 173.1 and blue
    // 131 + 124 * 0.3 = 168.2.
    EXPECT_NEAR(hub.red(), 0x0F + (0xFF - 0x0F) * 0.3, 1);
    EXPECT_NEAR(hub.green(), 0x8A + (0xFF - 0x8A) * 0.3, 1);
    EXPECT_NEAR(hub.blue(), 0x83 + (0xFF - 0x83) * 0.3, 1);
    // A colour given by the caller is lightened too: black becomes 255 * 0.3 = 76.5 per channel,
    // so 76 and 77 both pass.
    const QColor dada = IconeDeAtividade::corFinal({.cor = QColor(0, 0, 0)});
    EXPECT_NEAR(dada.red(), 76.5, 1);
    // The error colour already belongs to the theme and must come back exactly, without the 30 %
    // step.
    EXPECT_EQ(IconeDeAtividade::corFinal({.ferramenta = u"mcp_x"_s, .erro = true}),
              tema::atual().cores().erro);

    // The theme is applied before the strip is built, so the palette and the badges are made under
    // it. The strip lives on the stack and owns the badges through its layout, so each pass starts
    // with fresh ones.
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        QWidget faixa;
        faixa.setAutoFillBackground(true);
        faixa.setPalette(tema::atual().paleta());
        auto* fila = new QHBoxLayout(&faixa);
        for (const QString& f :
             {u"mcp_agente"_s, u"rodar_comando"_s, u"gerar_imagem"_s, u"ler_pagina"_s, u"ler_arquivo"_s,
              u"editar_arquivo"_s, u"criar_planilha"_s, u"listar_pasta"_s, u"remover_arquivo"_s,
              u"validar_projeto"_s, u"gerar_video"_s})
            fila->addWidget(new IconeDeAtividade({.ferramenta = f, .tamanho = 23}));
        fila->addWidget(new IconeDeAtividade({.ferramenta = u"x"_s, .erro = true, .tamanho = 23}));
        fila->addWidget(new IconeDeAtividade({.pensando = true, .tamanho = 23}));
        fila->addWidget(new IconeDeAtividade({.tamanho = 23, .rodando = true}));
        // The strip is never shown, so it is given its layout's preferred size by hand before the
        // capture.
        faixa.resize(faixa.sizeHint());
        apoio::salvarCaptura(&faixa, escuro ? u"icone_atividade_escuro"_s : u"icone_atividade_claro"_s);
    }
    // The theme is shared by the whole process, so the light one is put back for whatever runs
    // next.
    tema::aplicar(tema::Modo::claro, 1.0);
}
