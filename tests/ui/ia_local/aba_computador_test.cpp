// The local AI page's computer tab driven through the page: the four meters and their edge
// cases (no memory reported, a card of unknown memory, both vector extensions, no disk figure),
// the advice line, and the catalogue counted by how it runs here with its way to the catalogue.

#include "ui/ia_local/pagina_ia_local_fixture.h"

namespace {

// Describes one computer in full and lets the tests compare what the tab writes about it with
// figures that can be worked out by hand. The meters are found by key and read through their
// "valor" label. A test replaces ia->perfil as a whole and then redraws, and what was read before
// the redraw is looked up again.
class ComputadorDaIaLocal : public PaginaIaLocal {
protected:
    // The figures give round results: 8 of 32 GiB of memory free is 75% in use, and 18 of 24 GiB
    // free on the first card is a quarter in use. The second card keeps its memory unset to cover
    // the unknown case.
    static PerfilDoComputador perfil() {
        PerfilDoComputador p;
        p.sistema = u"linux"_s;
        p.cpu = u"Processador <b>X</b>"_s;
        p.nucleosFisicos = 8;
        p.avx2 = true;
        p.avx512 = true;
        p.ramTotal = 32 * GiB;
        p.ramLivre = 8 * GiB;
        p.discoLivre = 120 * GiB;
        GpuDetectada g;
        g.nome = u"Placa Grande"_s;
        g.fabricante = FabricanteGpu::nvidia;
        g.vram = 24 * GiB;
        g.vramLivre = 18 * GiB;
        GpuDetectada sem;
        sem.nome = u"Placa Sem Memória"_s;
        sem.fabricante = FabricanteGpu::amd;
        p.gpus = {g, sem};
        return p;
    }
    QWidget* medidor(const QString& chave) const { return achar(u"ia-local-medidor-"_s + chave); }
    // Uses the meter without a null check, so it suits meters that are known to be on the tab.
    QString valor(const QString& chave) const {
        return medidor(chave)->findChild<QLabel*>(u"valor"_s)->text();
    }
    // An entry with no checksum or repository, enough for judging the fit. The quantisation is
    // part of the file name, as in pequeno-a-Q4_K_M.gguf.
    static ModeloParaBaixar entrada(const QString& id, qint64 tamanho) {
        ModeloParaBaixar m;
        m.id = id;
        m.nome = id;
        m.arquivos = {{id + u"-Q4_K_M.gguf"_s, tamanho, QString()}};
        return m;
    }
};

} // namespace

// Goes through three states of ia->perfil on one page: not set, filled in, and set but with nearly
// nothing reported. The last two texts are asked of static functions and need no redraw.
TEST_F(ComputadorDaIaLocal, TheMetersTellWhatTheAnalysisFound) {
    // Before any analysis: the progress line alone, and no what-fits card.
    abrir(AbaDaIaLocal::computador);
    ASSERT_EQ(pagina->abaAtual(), AbaDaIaLocal::computador);
    EXPECT_NE(achar(u"ia-local-analise"_s), nullptr);
    EXPECT_EQ(achar(u"ia-local-o-que-cabe"_s), nullptr);
    EXPECT_EQ(achar(u"ia-local-medidor-ram"_s), nullptr);

    ia->perfil = perfil();
    pagina->redesenhar();
    EXPECT_EQ(valor(u"ram"_s), u"32 GB no total · 8.0 GB livres agora"_s);
    // (32 - 8) / 32 = 0.75.
    EXPECT_EQ(medidor(u"ram"_s)->findChild<QLabel*>(u"nota"_s)->text(), u"75% em uso"_s);
    EXPECT_EQ(valor(u"placa"_s), u"Placa Grande · 24 GB\nPlaca Sem Memória (integrada)"_s)
        << "a card of unknown memory reads as integrated";
    EXPECT_EQ(medidor(u"placa"_s)->findChild<QLabel*>(u"nota"_s)->text(), u"18 GB livres"_s);
    // The bar shows the part in use, (24 - 18) / 24 = 0.25, while the note beside it gives the 18
    // GB that are free.
    EXPECT_NEAR(medidor(u"placa"_s)->findChild<BarraPintada*>(u"barra"_s)->fracao(), 0.25, 1e-9);
    // Both vector extensions are set in the profile, and the wider one alone is named.
    EXPECT_EQ(valor(u"processador"_s), u"Processador <b>X</b> · 8 núcleos · AVX-512"_s);
    EXPECT_EQ(medidor(u"processador"_s)->findChild<QLabel*>(u"valor"_s)->textFormat(), Qt::PlainText);
    EXPECT_EQ(valor(u"disco"_s), u"120 GB livres na pasta de modelos"_s);
    EXPECT_EQ(
        achar(u"ia-local-resumo-pc"_s)->findChild<QLabel*>(u"texto"_s)->text(),
        u"Os modelos que cabem nos 24 GB da placa respondem rápido; os maiores dividem o trabalho com o processador."_s);
    capturar(u"computador"_s);

    // Nothing reported: no memory bar, "0%", no disk figure, no card at all.
    PerfilDoComputador vazio;
    vazio.sistema = u"linux"_s;
    ia->perfil = vazio;
    pagina->redesenhar();
    // The total is zero here, so the percentage cannot come from a plain division by it.
    EXPECT_EQ(medidor(u"ram"_s)->findChild<QLabel*>(u"nota"_s)->text(), u"0% em uso"_s);
    EXPECT_EQ(medidor(u"ram"_s)->findChild<BarraPintada*>(u"barra"_s), nullptr);
    // A disk that was never measured is told apart from a full one: the text says so and gives no
    // number.
    EXPECT_EQ(valor(u"disco"_s), u"não deu para medir"_s);
    EXPECT_EQ(valor(u"placa"_s), u"nenhuma placa encontrada (roda no processador)"_s);
    EXPECT_EQ(medidor(u"placa"_s)->findChild<BarraPintada*>(u"barra"_s), nullptr);
    EXPECT_EQ(
        achar(u"ia-local-resumo-pc"_s)->findChild<QLabel*>(u"texto"_s)->text(),
        u"Sem placa de vídeo dedicada: prefira modelos leves (até 4B), que rodam bem no processador."_s);
    // Starts from the empty profile, so the chip and the total memory are all that can produce the
    // texts below.
    PerfilDoComputador mac = vazio;
    mac.appleSilicon = true;
    mac.ramTotal = 24 * GiB;
    // The expected budget comes from the same cabimento functions, so this line checks the wording
    // and the rounding helper's use, not the size of the budget.
    EXPECT_EQ(IaLocalPage::textoDaPlaca(mac),
              u"Memória unificada do chip Apple: até %1 GB para a IA (Metal)"_s.arg(
                  cabimento::gb(cabimento::orcamentoMetal(mac.ramTotal))));
    EXPECT_EQ(IaLocalPage::resumoDoPc(mac),
              u"Macs com chip Apple rodam bem modelos até cerca de 2/3 da memória total."_s);
}

// The expected counts are worked out with the judgement function itself, using the same profile
// and context as the page, so a change in its thresholds does not have to be copied here.
TEST_F(ComputadorDaIaLocal, WhatFitsCountsTheCatalogueAndLeadsToItsSmoothModels) {
    ia->perfil = perfil();
    ia->config.contexto = 12'000;
    // Two smooth ones of the same size: the earlier is named; bigger ones slow or too big.
    ia->catalogo = {entrada(u"pequeno-a"_s, 4 * GiB), entrada(u"pequeno-b"_s, 4 * GiB),
                    entrada(u"medio"_s, 26 * GiB), entrada(u"enorme"_s, 400 * GiB)};
    // One counter for each verdict, indexed by the number behind Selo, which therefore has to stay
    // between 0 and 2.
    std::array<int, 3> esperado{};
    for (const ModeloParaBaixar& m : ia->catalogo)
        ++esperado[int(cabimento::avaliarCabimento(m.especificacao(), *ia->perfil, 12'000).selo)];
    // Guards the data: without two smooth entries and at least one that does not fit, the checks
    // below would show little.
    ASSERT_EQ(esperado[int(Selo::liso)], 2);
    ASSERT_GE(esperado[int(Selo::naoCabe)], 1);
    abrir(AbaDaIaLocal::computador);
    QWidget* cartao = achar(u"ia-local-o-que-cabe"_s);
    ASSERT_NE(cartao, nullptr);
    QStringList textos;
    for (QLabel* l : cartao->findChildren<QLabel*>())
        textos << l->text();
    // 12,000 / 1024 is about 11.7, and the text cuts it to 11k instead of rounding up.
    EXPECT_TRUE(textos.contains(u"Os modelos do catálogo, medidos com o contexto de 11k tokens."_s))
        << textos.join(u" | "_s).toStdString();
    EXPECT_EQ(cartao->findChild<QWidget*>(u"ia-local-cabem-liso"_s)->findChild<QLabel*>(u"numero"_s)->text(),
              u"2"_s);
    EXPECT_EQ(cartao->findChild<QWidget*>(u"ia-local-cabem-lento"_s)->findChild<QLabel*>(u"numero"_s)->text(),
              QString::number(esperado[int(Selo::lento)]));
    EXPECT_EQ(
        cartao->findChild<QWidget*>(u"ia-local-cabem-nao-cabe"_s)->findChild<QLabel*>(u"numero"_s)->text(),
        QString::number(esperado[int(Selo::naoCabe)]));
    EXPECT_EQ(achar<QLabel>(u"ia-local-maior-liso"_s)->text(),
              u"O maior que roda liso aqui: pequeno-a (4.0 GB)."_s);

    // The way to the catalogue: its filter set to the smooth ones, whatever it was.
    pagina->definirFiltro({.tamanho = vitrine::TamanhoNoCatalogo::grande,
                           .familia = u"x"_s,
                           .ordem = vitrine::OrdemDoCatalogo::menores});
    pagina->redesenhar();
    achar<QPushButton>(u"ia-local-ver-lisos"_s)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pagina->abaAtual() == AbaDaIaLocal::catalogo; }, 2000));
    // The whole filter is compared: size, family and order, all set above, are back to their
    // defaults and only the use is set.
    EXPECT_EQ(pagina->filtro(), (vitrine::FiltroDoCatalogo{.uso = vitrine::UsoNoCatalogo::cabem}));

    // No smooth one: the line naming it goes, the tiles and the button stay.
    ia->catalogo = {entrada(u"enorme"_s, 400 * GiB)};
    // 400 GiB is far beyond the 32 + 24 GiB of this computer, so the smooth count drops to zero.
    pagina->irPara(AbaDaIaLocal::computador);
    pagina->redesenhar();
    EXPECT_EQ(achar(u"ia-local-maior-liso"_s), nullptr);
    EXPECT_NE(achar(u"ia-local-ver-lisos"_s), nullptr);
    EXPECT_EQ(achar(u"ia-local-cabem-liso"_s)->findChild<QLabel*>(u"numero"_s)->text(), u"0"_s);
}

// Rebuilds the page in each language, then once more in Portuguese at a width of 560. The captures
// record the layout, and the assertion in the loop looks just at whether the memory text changed.
TEST_F(ComputadorDaIaLocal, TheTabInTheOtherLanguagesAndANarrowWindow) {
    ia->perfil = perfil();
    ia->catalogo = {entrada(u"pequeno-a"_s, 4 * GiB)};
    for (const char* codigo : {"en", "es", "ja"}) {
        // Applied before the page is opened, since the page is to be built with its texts in this
        // language.
        Idioma::aplicar(QString::fromLatin1(codigo));
        abrir(AbaDaIaLocal::computador);
        EXPECT_NE(valor(u"ram"_s), u"32 GB no total · 8.0 GB livres agora"_s) << codigo;
        capturar(u"computador_"_s + QString::fromLatin1(codigo));
        pagina.reset();
    }
    // Put back before the last page is opened, and for the tests that compare Portuguese text.
    Idioma::aplicar(u"pt"_s);
    abrir(AbaDaIaLocal::computador);
    pagina->resize(560, 900);
    pagina->redesenhar();
    capturar(u"computador_estreito"_s);
}
