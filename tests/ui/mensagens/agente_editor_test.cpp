// The attendant's agent editor over the real attendant state, the real document reader and
// the account server's stand-in: the body a save sends, a new agent saved by its first test
// run, the test answer's text, files read on this computer within the ceiling, and the tools
// section (connector tools chosen one by one, own servers connected over https only, write
// tools released with the server's whole list, removal).

#include "ui/mensagens/agente_editor.h"

#include "core/base/assincrono.h"
#include "core/documentos/documentos.h"
#include "mensagens/atendente/atendente_estado.h"
#include "mensagens/mensagens_apoio.h"
#include "sync/zu_sync.h"

#include "ui/base/aviso_no_topo.h"
#include "ui/base/controles.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace mensagens_teste;

namespace {

// Owns a window and the editor page shown with it. A test sets the server's answers first and then
// calls `preparar`, since the page starts asking for its catalogue as it opens.
class EditorDoAgente : public MensagensBase {
protected:
    void SetUp() override {
        MensagensBase::SetUp();
        AvisoNoTopo::esconderAvisos();
    }
    void TearDown() override {
        // The page goes before the window. With the window as its parent, destroying the window
        // first would delete the page, and this pointer would then delete it a second time.
        pagina.reset();
        janela.reset();
        AvisoNoTopo::esconderAvisos();
        tema::aplicar(tema::Modo::claro, 1.0);
        MensagensBase::TearDown();
    }
    // Wires the page to the real attendant state and session but replaces the file picker. The
    // lambda reads `escolhido` when the picker is called, so a test can change the choice between
    // two calls.
    ServicosDoAgente servicos() {
        ServicosDoAgente s;
        s.estado = &atendente();
        s.sessao = [] { return MensagensApi::capturarSessao(); };
        s.escolherArquivo = [this](QWidget*) -> QCoro::Task<std::optional<QString>> { co_return escolhido; };
        return s;
    }
    // `atendente` is what the server will hold and `agente` the record the page edits; no record
    // means a new agent. A failed ASSERT leaves only this helper, with `pagina` possibly still
    // null.
    void preparar(Json atendente, std::optional<Json> agente) {
        servidor.mensagens.atendente = std::move(atendente);
        carregarCom(Json::array({contaWhats(u"whatsapp:1"_s, u"dono"_s)}));
        // The page is built only once the attendant's state is loaded. The qualified call is
        // needed because the parameter of the same name hides the method.
        ASSERT_TRUE(apoio::girarAte([] { return MensagensBase::atendente().carregado(); }, 20'000));
        janela = std::make_unique<QWidget>();
        janela->resize(1000, 900);
        janela->show();
        pagina = std::make_unique<AgenteEditorPage>(servicos(), agente, janela.get());
        // Wide enough for the full layout, where the test button shows its text; the narrow case
        // is tried at 480.
        pagina->resize(900, 880);
        pagina->show();
        girar(50);
    }
    // Returns null when no child has that name and type, which tests use to check that something
    // is absent. The type matters: "agente-testar" names both a QPushButton and a QToolButton.
    template <class T = QWidget> T* achar(const QString& nome) { return pagina->findChild<T*>(nome); }
    // Waits for the notice to appear. One still visible from an earlier step would satisfy it at
    // once, so tests that expect the same text twice hide the notices in between.
    bool avisou(const QString& texto) {
        return apoio::girarAte([&] { return AvisoNoTopo::avisosVisiveis().contains(texto); }, 20'000);
    }
    // Saves an image only when the environment names a folder, and in whatever theme is active, so
    // the caller puts the theme in the file name.
    void capturar(QWidget* w, const QString& nome) {
        const QString pasta = qEnvironmentVariable("LUMORA_CAPTURAS");
        if (pasta.isEmpty()) return;
        QDir().mkpath(pasta);
        w->grab().save(QDir(pasta).filePath(nome + u".png"_s));
    }
    std::unique_ptr<QWidget> janela;
    std::unique_ptr<AgenteEditorPage> pagina;
    // The picker's next answer; empty means that the person dismissed it.
    std::optional<QString> escolhido;
    QTemporaryDir arquivos;
};

// A record with deliberate irregularities: a number where text is expected, a FAQ item that is no
// object, one whose answer is blank, and several fields missing. It also has a connector with a
// released write tool and one own server.
Json atendenteComAgente() {
    return json::ler(std::string_view(R"({
        "agentes": [{"id": "ag1", "nome": "Aurora", "tom": "cordial", "negocio": {"precos": "R$ 10", "outras": 7},
                     "faq": [{"p": "Entregam?", "r": "Sim"}, "solto", {"p": "Sem resposta", "r": "  "}],
                     "arquivos": [{"nome": "cardapio.txt", "texto": "pizza", "origem": "celular"}],
                     "passar": {"quando": "reclamação", "palavras": ["gerente"]},
                     "conectores": ["crm"], "escrita": ["crm__criar"], "conector_ferramentas": [],
                     "mcps": [{"id": "m1", "nome": "Estoque", "url": "https://estoque.exemplo"}]}],
        "conectores": [{"slug": "crm", "nome": "CRM da loja"}]})"));
}

TEST_F(EditorDoAgente, TheBodyHoldsEveryFieldKeyAndLeavesOutHalfAnswersAndTheSaveClosesThePage) {
    preparar(atendenteComAgente(), atendenteComAgente()["agentes"][0]);
    EXPECT_EQ(achar<QComboBox>(u"agente-idioma"_s)->currentData().toString(), u"auto"_s)
        << "a record without a language opens on the customer's";
    EXPECT_FALSE(achar(u"agente-sem-informacao"_s)->isVisible());
    achar<QPlainTextEdit>(u"agente-o_que_vende"_s)->setPlainText(u"   "_s);
    // Surrounding spaces must be gone from the body, and the field of blanks above must become an
    // empty string.
    achar<QPlainTextEdit>(u"agente-limites"_s)->setPlainText(u"  acima de R$ 500 "_s);
    // Words are kept trimmed, lower-cased and once; the box is emptied every time.
    auto* palavra = achar<QLineEdit>(u"agente-palavra"_s);
    // Only the first entry adds a word: "  Cancelar " is kept as "cancelar", "CANCELAR" becomes
    // the same word and is a repeat, and the blank one adds nothing.
    for (const QString& p : {u"  Cancelar "_s, u"CANCELAR"_s, u"   "_s}) {
        palavra->setText(p);
        QTest::keyClick(palavra, Qt::Key_Return);
        EXPECT_TRUE(palavra->text().isEmpty()) << p.toStdString();
    }
    // Taken before the save so that the request can be compared with it at the end.
    const Json corpo = pagina->corpo();
    // Compared as text, so the order of the keys is pinned too. Missing fields appear as empty
    // strings, the number 7 becomes "7", and the FAQ entry with a blank answer is left out. The
    // own servers are not in the body, as they have routes of their own.
    EXPECT_EQ(
        json::compacto(corpo),
        R"({"nome":"Aurora","tom":"cordial","idioma":"auto","mensagem_passagem":"",)"
        R"("negocio":{"o_que_vende":"","precos":"R$ 10","horarios":"","endereco":"","politicas":"","outras":"7"},)"
        R"("regras":{"pode":"","nao_pode":"","descontos":"","limites":"acima de R$ 500"},)"
        R"("faq":[{"p":"Entregam?","r":"Sim"}],"arquivos":[{"nome":"cardapio.txt","texto":"pizza","origem":"celular"}],)"
        R"("passar":{"quando":"reclamação","palavras":["gerente","cancelar"]},)"
        R"("conectores":["crm"],"escrita":["crm__criar"],"conector_ferramentas":[]})");
    // The FAQ entry without an answer stays on screen (the item that is no object is skipped).
    ASSERT_TRUE(achar<QLineEdit>(u"agente-faq-p-1"_s));
    // Rows are numbered without the skipped item: "Entregam?" is 0 and "Sem resposta" is 1, so
    // there is no row 2.
    EXPECT_EQ(achar<QLineEdit>(u"agente-faq-p-1"_s)->text(), u"Sem resposta"_s);
    EXPECT_FALSE(achar(u"agente-faq-p-2"_s));
    // The spy has to exist before the click, or the signal could be missed.
    QSignalSpy fechou(pagina.get(), &AgenteEditorPage::fechou);
    achar<QPushButton>(u"agente-salvar"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return !fechou.isEmpty(); }, 20'000));
    // The signal's argument is true after a save, and equally after a deletion.
    EXPECT_TRUE(fechou.first().first().toBool());
    const auto patches = servidor.mensagens.pedidos("PATCH", u"/atendente/agentes/ag1"_s);
    ASSERT_EQ(patches.size(), 1);
    EXPECT_EQ(json::ler(patches[0].corpo), corpo);
}

TEST_F(EditorDoAgente, ANewAgentIsSavedByItsFirstTestAndThenGainsDelete) {
    // No agents on the server and no record for the page: the starting point of a new agent.
    preparar(Json{{"agentes", Json::array()}}, std::nullopt);
    EXPECT_TRUE(achar(u"agente-sem-informacao"_s)->isVisible());
    EXPECT_FALSE(achar(u"agente-apagar"_s)->isVisible());
    capturar(pagina.get(), u"agente_novo_claro"_s);
    // Without a name nothing is sent and no dialog opens.
    achar<QPushButton>(u"agente-testar"_s)->click();
    ASSERT_TRUE(avisou(u"Dê um nome ao agente."_s));
    EXPECT_TRUE(servidor.mensagens.pedidos("POST", u"/atendente/agentes"_s).isEmpty());
    EXPECT_FALSE(largura::painelAberto(janela.get()));
    AvisoNoTopo::esconderAvisos();
    // Typed with spaces around it; the POST checked below carries the name trimmed.
    achar<QLineEdit>(u"agente-nome"_s)->setText(u" Bia "_s);
    achar<QPlainTextEdit>(u"agente-horarios"_s)->setPlainText(u"seg a sex"_s);
    EXPECT_FALSE(achar(u"agente-sem-informacao"_s)->isVisible()) << "a business field is information";
    // This one button first saves the unsaved agent and then opens the test dialog, so the notice
    // of the save comes before the panel.
    achar<QPushButton>(u"agente-testar"_s)->click();
    ASSERT_TRUE(avisou(u"Agente salvo."_s));
    ASSERT_TRUE(apoio::girarAte([&] { return largura::painelAberto(janela.get()) != nullptr; }, 5'000));
    const auto posts = servidor.mensagens.pedidos("POST", u"/atendente/agentes"_s);
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(json::ler(posts[0].corpo).value("nome", Json()), "Bia");
    // The id exists only once the server has answered the save. The routes of the test and of
    // later saves are built from it, so nothing below can run without it.
    ASSERT_TRUE(pagina->id());
    const QString id = *pagina->id();
    EXPECT_TRUE(achar(u"agente-apagar"_s)->isVisible());
    largura::Painel* teste = largura::painelAberto(janela.get());
    teste->findChild<QPlainTextEdit*>(u"agente-teste-pergunta"_s)->setPlainText(u" Entregam? "_s);
    teste->findChild<QPushButton*>(u"agente-teste-enviar"_s)->click();
    auto* resultado = teste->findChild<QLabel*>(u"agente-teste-resultado"_s);
    // The result box stays hidden until the first answer, so its becoming visible marks the end of
    // the call.
    ASSERT_TRUE(apoio::girarAte([&] { return resultado->isVisible(); }, 20'000));
    EXPECT_EQ(resultado->text(), u"Entregamos em 2 dias."_s);
    const auto testes = servidor.mensagens.pedidos("POST", u"/atendente/agentes/"_s + id + u"/testar"_s);
    ASSERT_EQ(testes.size(), 1);
    EXPECT_EQ(json::compacto(json::ler(testes[0].corpo)), R"({"pergunta":" Entregam? "})")
        << "the question goes as typed";
    // A failed test shows its sentence in the same box.
    servidor.mensagens.falhar("POST", u"/atendente/agentes/"_s + id + u"/testar"_s, {500});
    teste->findChild<QPushButton*>(u"agente-teste-enviar"_s)->click();
    // Waits for the text and not for visibility: the box is already showing the first answer, so a
    // check of visibility would pass before the failure arrived.
    ASSERT_TRUE(apoio::girarAte([&] { return resultado->text() == u"falha simulada"_s; }, 20'000));
    capturar(teste, u"agente_teste_claro"_s);
    teste->findChild<QPushButton*>(u"agente-teste-fechar"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return largura::painelAberto(janela.get()) == nullptr; }, 5'000));
    // A second save of the same agent patches it instead of making another.
    achar<QPushButton>(u"agente-testar"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return largura::painelAberto(janela.get()) != nullptr; }, 20'000));
    // The count of POSTs stays at one, and the save made by this second test shows up as a PATCH
    // on the id received earlier.
    EXPECT_EQ(servidor.mensagens.pedidos("POST", u"/atendente/agentes"_s).size(), 1);
    EXPECT_EQ(servidor.mensagens.pedidos("PATCH", u"/atendente/agentes/"_s + id).size(), 1);
    // Closed before the test ends so that no open panel is left when the fixture destroys the
    // page.
    largura::painelAberto(janela.get())->fechar();
    girar(50);
}

TEST_F(EditorDoAgente, TheTestAnswerSaysWhatTheAgentWouldDo) {
    // Only "responder" yields the answer itself, empty when there is none. Everything else reads
    // as a handover, including an empty object. A known reason code is replaced by its sentence,
    // and a missing one leaves the text ending after the colon and space.
    const QList<std::pair<Json, QString>> casos{
        {Json{{"acao", "responder"}, {"resposta", "Sim, até 18h."}}, u"Sim, até 18h."_s},
        {Json{{"acao", "responder"}}, QString()},
        {Json{{"acao", "passar"}, {"motivo", "nao_sei"}},
         u"Passaria para uma pessoa: A IA não tinha a informação"_s},
        {Json{{"acao", "passar"}}, u"Passaria para uma pessoa: "_s},
        {Json::object(), u"Passaria para uma pessoa: "_s},
    };
    for (const auto& [resposta, esperado] : casos)
        EXPECT_EQ(AgenteEditorPage::textoDoTeste(resposta), esperado) << resposta.dump();
    // The short name is what follows the last double underscore, so "a__b__c" gives "c". A single
    // underscore separates nothing, and "sem_prefixo" comes back whole.
    EXPECT_EQ(AgenteEditorPage::nomeCurto(u"crm__listar"_s), u"listar"_s);
    EXPECT_EQ(AgenteEditorPage::nomeCurto(u"a__b__c"_s), u"c"_s);
    EXPECT_EQ(AgenteEditorPage::nomeCurto(u"sem_prefixo"_s), u"sem_prefixo"_s);
}

TEST_F(EditorDoAgente, FilesAreReadOnThisComputerWithinTheCeiling) {
    preparar(Json{{"agentes", Json::array()}}, std::nullopt);
    ASSERT_TRUE(arquivos.isValid());
    // Writes a file of exactly `tamanho` bytes in lines of 1024, cutting the last one: 2500 bytes
    // become 1024, 1024 and 452. With 0 the loop does not run and the file is created empty.
    const auto escrever = [&](const QString& nome, qint64 tamanho) {
        QFile f(arquivos.filePath(nome));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray linha(1023, 'a');
        linha += '\n';
        for (qint64 feito = 0; feito < tamanho; feito += linha.size())
            f.write(linha.constData(), std::min<qint64>(linha.size(), tamanho - feito));
        return f.fileName();
    };
    const QString fifo = arquivos.filePath(u"fila.txt"_s);
    // Opening a FIFO for reading normally blocks until something opens it for writing, and nothing
    // here does, so a reader that tried would hang.
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    // One byte over the ceiling is refused here, while a file of exactly the ceiling is accepted
    // below; together they fix the limit as inclusive.
    const QList<std::pair<QString, QString>> recusados{
        {escrever(u"grande.txt"_s, Documentos::tetoDeTamanho + 1),
         u"Não consegui ler este arquivo: passa do teto de tamanho"_s},
        {escrever(u"vazio.txt"_s, 0), u"Não consegui ler este arquivo: o arquivo não tem texto dentro"_s},
        // A FIFO is no file to read: refused at once, the page never waits on it.
        {fifo, u"Não consegui ler este arquivo: o arquivo sumiu da pasta"_s},
    };
    for (const auto& [caminho, aviso] : recusados) {
        escolhido = caminho;
        // Cleared in each round so that the awaited sentence can only come from this file.
        AvisoNoTopo::esconderAvisos();
        // Starts the reading without waiting for it; the notice is what tells that it ended.
        assincrono::soltar(pagina->adicionarArquivo(), u"teste"_s);
        EXPECT_TRUE(avisou(aviso)) << caminho.toStdString() << " "
                                   << AvisoNoTopo::avisosVisiveis().join(u" | "_s).toStdString();
        EXPECT_TRUE(pagina->arquivos().isEmpty());
    }
    // Allowed a longer wait than the others because a file as large as the ceiling really is read
    // and turned into text.
    escolhido = escrever(u"catalogo.txt"_s, Documentos::tetoDeTamanho);
    assincrono::soltar(pagina->adicionarArquivo(), u"teste"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return !pagina->arquivos().isEmpty(); }, 60'000));
    EXPECT_EQ(pagina->arquivos()[0].value("nome", Json()), "catalogo.txt");
    // The size of a JSON object is its number of keys: the name and one more, against three in the
    // stored file that also has an origin.
    EXPECT_EQ(pagina->arquivos()[0].size(), 2);
    girar(30);
    EXPECT_FALSE(achar(u"agente-sem-informacao"_s)->isVisible()) << "a file is information";
    // Dismissing the picker adds nothing.
    escolhido.reset();
    assincrono::soltar(pagina->adicionarArquivo(), u"teste"_s);
    // Nothing is expected to change, so there is no condition to wait for; the loop just runs for
    // a while before the count is checked.
    girar(50);
    EXPECT_EQ(pagina->arquivos().size(), 1);
}

TEST_F(EditorDoAgente, ConnectorToolsAreChosenByTheirFullNameAndKeptWhenTheConnectorIsOff) {
    // A tool without `leitura` counts as one that writes, as with crm__criar. The "outro"
    // connector is in the catalogue but not among the account's connectors, so its tool must not
    // be shown.
    servidor.mensagens.catalogoDosConectores = json::ler(std::string_view(R"([
        {"slug": "crm", "ferramentas": [{"nome": "crm__listar", "leitura": true}, {"nome": "crm__criar"}]},
        {"slug": "outro", "ferramentas": [{"nome": "outro__x", "leitura": true}]}])"));
    preparar(atendenteComAgente(), atendenteComAgente()["agentes"][0]);
    // The catalogue is fetched when the page opens and the tool boxes are made from it, so looking
    // them up earlier would give null.
    ASSERT_TRUE(apoio::girarAte([&] { return pagina->catalogo().has_value(); }, 20'000));
    girar(30);
    auto* listar = achar<QCheckBox>(u"agente-conector-ferramenta-crm__listar"_s);
    ASSERT_TRUE(listar);
    EXPECT_EQ(listar->text(), u"listar  ·  leitura"_s);
    EXPECT_FALSE(listar->isChecked());
    auto* criar = achar<QCheckBox>(u"agente-conector-ferramenta-crm__criar"_s);
    EXPECT_EQ(criar->text(), u"criar  ·  liberar escrita"_s);
    // The two boxes are filled from different lists: this one is checked because the record's
    // `escrita` holds crm__criar, while the read tool starts unchecked because
    // `conector_ferramentas` is empty.
    EXPECT_TRUE(criar->isChecked());
    EXPECT_FALSE(achar(u"agente-conector-ferramenta-outro__x"_s)) << "a connector the account lacks";
    listar->click();
    // The box shows the short name, but the full one with its prefix is what gets sent.
    EXPECT_EQ(pagina->corpo()["conector_ferramentas"], Json({"crm__listar"}));
    capturar(pagina.get(), u"agente_ferramentas_claro"_s);
    achar<Interruptor>(u"agente-conector-chave-crm"_s)->click();
    girar(30);
    EXPECT_FALSE(achar(u"agente-conector-ferramenta-crm__listar"_s));
    // Turning the connector off removes it from `conectores` and hides its tools, yet both lists
    // of chosen tools stay in the body.
    const Json corpo = pagina->corpo();
    EXPECT_EQ(corpo["conectores"], Json::array());
    EXPECT_EQ(corpo["conector_ferramentas"], Json({"crm__listar"}));
    EXPECT_EQ(corpo["escrita"], Json({"crm__criar"}));
}

TEST_F(EditorDoAgente, OwnServerWriteToolsAreReleasedWithTheWholeListAndTheSwitchFollowsTheServer) {
    // The test server finds the tools by address, so this key must equal the `url` of server m1 in
    // the agent's record.
    servidor.mensagens.servidoresMcp.insert(
        u"https://estoque.exemplo"_s,
        json::ler(std::string_view(R"({"ferramentas": [{"nome": "ver", "leitura": true}, {"nome": "baixar"},
                                                       {"nome": "repor"}]})")));
    // What is already released is known to the server only; the record of m1 has no such list. The
    // switch of "repor" being on therefore shows that the page took it from the server's answer.
    servidor.mensagens.escritaDoMcp.insert(u"m1"_s, {u"repor"_s});
    preparar(atendenteComAgente(), atendenteComAgente()["agentes"][0]);
    ASSERT_TRUE(apoio::girarAte([&] { return achar(u"agente-mcp-escrita-baixar"_s) != nullptr; }, 20'000));
    EXPECT_TRUE(achar<Interruptor>(u"agente-mcp-escrita-repor"_s)->isChecked());
    EXPECT_FALSE(achar(u"agente-mcp-escrita-ver"_s)) << "a read tool has no switch";
    // A refused release changes nothing on screen.
    servidor.mensagens.falhar("PATCH", u"/atendente/agentes/ag1/mcp/m1"_s, {403});
    // The switch must not stay on after the refusal: it shows what the server accepted and not
    // what was clicked.
    achar<Interruptor>(u"agente-mcp-escrita-baixar"_s)->click();
    ASSERT_TRUE(avisou(u"falha simulada"_s));
    EXPECT_FALSE(achar<Interruptor>(u"agente-mcp-escrita-baixar"_s)->isChecked());
    achar<Interruptor>(u"agente-mcp-escrita-baixar"_s)->click();
    // The refused attempt was recorded as well, so the accepted one is the second request, at
    // index 1.
    ASSERT_TRUE(apoio::girarAte(
        [&] { return servidor.mensagens.pedidos("PATCH", u"/atendente/agentes/ag1/mcp/m1"_s).size() == 2; },
        20'000));
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            // Looked up again at each poll, because the section may be rebuilt after an answer and
            // an older pointer would then be dangling.
            auto* s = achar<Interruptor>(u"agente-mcp-escrita-baixar"_s);
            return s && s->isChecked();
        },
        20'000));
    // The whole list is sent, with "repor" that was released before and "baixar" added, since a
    // body with only the new tool would withdraw the other.
    EXPECT_EQ(json::compacto(json::ler(
                  servidor.mensagens.pedidos("PATCH", u"/atendente/agentes/ag1/mcp/m1"_s)[1].corpo)),
              R"({"escrita":["repor","baixar"]})");
    // Withdrawing both leaves an empty list.
    for (const QString& n : {u"repor"_s, u"baixar"_s}) {
        // Counted before the click so that the wait can require a new request as well as the
        // switch turning off.
        const auto antes = servidor.mensagens.pedidos("PATCH", u"/atendente/agentes/ag1/mcp/m1"_s).size();
        achar<Interruptor>(u"agente-mcp-escrita-"_s + n)->click();
        ASSERT_TRUE(apoio::girarAte(
            [&] {
                auto* s = achar<Interruptor>(u"agente-mcp-escrita-"_s + n);
                return servidor.mensagens.pedidos("PATCH", u"/atendente/agentes/ag1/mcp/m1"_s).size() >
                           antes &&
                       s && !s->isChecked();
            },
            20'000));
    }
    // The list shrinks from repor and baixar to baixar alone and then to nothing. An explicit
    // empty array is sent, which is not the same as leaving the key out.
    EXPECT_EQ(json::compacto(json::ler(
                  servidor.mensagens.pedidos("PATCH", u"/atendente/agentes/ag1/mcp/m1"_s).last().corpo)),
              R"({"escrita":[]})");
    // Removing the server.
    achar<QToolButton>(u"agente-mcp-remover-m1"_s)->click();
    // The list on the page empties only after the removal has gone through, so this also waits for
    // the request counted next.
    ASSERT_TRUE(apoio::girarAte([&] { return pagina->mcps().isEmpty(); }, 20'000));
    EXPECT_EQ(servidor.mensagens.pedidos("DELETE", u"/atendente/agentes/ag1/mcp/m1"_s).size(), 1);
    girar(30);
    EXPECT_FALSE(achar(u"agente-mcp-m1"_s));
}

TEST_F(EditorDoAgente, ConnectingAServerSavesANewAgentFirstAndTakesOnlyAnHttpsAddress) {
    // Registered under the exact address, without the spaces typed later, so connecting also
    // depends on the trimming.
    servidor.mensagens.servidoresMcp.insert(u"https://pedidos.exemplo/mcp"_s,
                                            Json{{"ferramentas", {{{"nome", "status"}, {"leitura", true}}}}});
    preparar(Json{{"agentes", Json::array()}}, std::nullopt);
    achar<QPushButton>(u"agente-mcp-adicionar"_s)->click();
    ASSERT_TRUE(avisou(u"Dê um nome ao agente."_s));
    girar(30);
    // Without a name the agent cannot be saved, and without a saved agent there is no id for the
    // server's route, so the dialog stays closed.
    EXPECT_FALSE(largura::painelAberto(janela.get()));
    achar<QLineEdit>(u"agente-nome"_s)->setText(u"Bia"_s);
    achar<QPushButton>(u"agente-mcp-adicionar"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return largura::painelAberto(janela.get()) != nullptr; }, 20'000));
    // The agent was created before the dialog opened, because the connecting request is addressed
    // to its id.
    ASSERT_EQ(servidor.mensagens.pedidos("POST", u"/atendente/agentes"_s).size(), 1);
    const QString id = pagina->id().value_or(QString());
    largura::Painel* dialogo = largura::painelAberto(janela.get());
    auto* url = dialogo->findChild<QLineEdit*>(u"agente-mcp-url"_s);
    // The field opens with the scheme already typed. That text alone is no address, and the loop
    // below tries it as one of the refused values.
    EXPECT_EQ(url->text(), u"https://"_s);
    EXPECT_EQ(dialogo->findChild<QLineEdit*>(u"agente-mcp-token"_s)->echoMode(), QLineEdit::Password);
    capturar(dialogo, u"agente_mcp_claro"_s);
    // A bearer token is never configured for a plain address.
    for (const QString& ruim : {u"http://pedidos.exemplo/mcp"_s, u"https://"_s, u"pedidos.exemplo"_s}) {
        // One value for each way to fail: the wrong scheme, a scheme without a host, and a host
        // without a scheme.
        url->setText(ruim);
        dialogo->findChild<QPushButton*>(u"agente-mcp-conectar"_s)->click();
        girar(20);
        EXPECT_TRUE(dialogo->findChild<QLabel*>(u"agente-mcp-problema"_s)->isVisible()) << ruim.toStdString();
    }
    // None of the three attempts reached the server; the address is checked in the dialog.
    EXPECT_TRUE(servidor.mensagens.pedidos("POST", u"/atendente/agentes/"_s + id + u"/mcp"_s).isEmpty());
    url->setText(u" https://pedidos.exemplo/mcp "_s);
    dialogo->findChild<QLineEdit*>(u"agente-mcp-token"_s)->setText(u" segredo "_s);
    dialogo->findChild<QLineEdit*>(u"agente-mcp-nome"_s)->setText(u"Pedidos"_s);
    dialogo->findChild<QPushButton*>(u"agente-mcp-conectar"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return !pagina->mcps().isEmpty(); }, 20'000));
    const auto conectar = servidor.mensagens.pedidos("POST", u"/atendente/agentes/"_s + id + u"/mcp"_s);
    ASSERT_EQ(conectar.size(), 1);
    // Both the address and the token were typed with spaces around them and are sent without.
    EXPECT_EQ(json::compacto(json::ler(conectar[0].corpo)),
              R"({"url":"https://pedidos.exemplo/mcp","token":"segredo","nome":"Pedidos"})");
    // The catalogue is read again and lists the new server's tools.
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            return !servidor.mensagens.pedidos("GET", u"/atendente/agentes/"_s + id + u"/ferramentas"_s)
                        .isEmpty();
        },
        20'000));
    ASSERT_TRUE(apoio::girarAte([&] { return pagina->catalogo().has_value(); }, 20'000));
    // Own servers are listed under `proprios`, apart from the account's connectors. The new one
    // brings its single read tool.
    EXPECT_EQ(json::compacto((*pagina->catalogo())["proprios"][0]["ferramentas"]),
              R"([{"nome":"status","leitura":true}])");
    EXPECT_FALSE(achar(u"agente-sem-informacao"_s)->isVisible()) << "a connected server is information";
}

// Runs three calls against a manual clock, each once with an answer inside its deadline and once
// after it. Both sides are needed: the first shows that the page does not give up early, the
// second that it does give up and ignores what comes later.
TEST_F(EditorDoAgente, TheTestWaitsUpTo150SecondsAndTheToolsCallsUpTo60) {
    // Built from the same constant the program shows, so a change in the wording does not break
    // the comparison.
    const QString demorou = QString::fromUtf16(zu_sync::kDemorouNaSincronia);
    // Describes one call: its route, its deadline, the answer the server will give, how to start
    // it, and how to tell that it arrived or failed on screen.
    struct Caso {
        const char* nome;
        QByteArray metodo;
        QString caminho;
        qint64 prazoMs;
        const char* resposta;
        // Starts the call as a person does (the catalogue is read when the page opens).
        std::function<void()> iniciar;
        std::function<bool()> chegou;
        // The failure the person reads, when the call has one to show.
        std::function<bool()> falhaMostrada;
    };
    largura::Painel* teste = nullptr;
    // Finds the dialog again at each call because every round builds a new window, and an older
    // pointer would be dangling. Gives an empty text when there is no dialog or its result is
    // still hidden.
    const auto resultado = [&] {
        teste = largura::painelAberto(janela.get());
        QLabel* r = teste ? teste->findChild<QLabel*>(u"agente-teste-resultado"_s) : nullptr;
        return r && r->isVisible() ? r->text() : QString();
    };
    // The lambdas hold references and run only inside the loop, after `preparar` has made that
    // round's page. The catalogue has no failure to show, so its last member is null and is tested
    // before use.
    const QList<Caso> casos{
        {"testar", "POST", u"/atendente/agentes/ag1/testar"_s, 150'000,
         R"({"acao":"responder","resposta":"Sim, entregamos."})",
         [&] {
             assincrono::soltar(pagina->testar(), u"teste"_s);
             // A failed ASSERT leaves only this lambda, not the test.
             ASSERT_TRUE(
                 apoio::girarAte([&] { return largura::painelAberto(janela.get()) != nullptr; }, 20'000));
             teste = largura::painelAberto(janela.get());
             teste->findChild<QPlainTextEdit*>(u"agente-teste-pergunta"_s)->setPlainText(u"Entregam?"_s);
             teste->findChild<QPushButton*>(u"agente-teste-enviar"_s)->click();
         },
         [&] { return resultado() == u"Sim, entregamos."_s; }, [&] { return resultado() == demorou; }},
        {"catálogo", "GET", u"/atendente/agentes/ag1/ferramentas"_s, 60'000,
         R"({"conectores":[],"proprios":[]})", [] {}, [&] { return pagina->catalogo().has_value(); },
         nullptr},
        {"conectar", "POST", u"/atendente/agentes/ag1/mcp"_s, 60'000,
         R"({"mcp":{"id":"m9","nome":"Pedidos","url":"https://pedidos.exemplo/mcp"}})",
         [&] {
             assincrono::soltar(pagina->adicionarMcp(), u"teste"_s);
             ASSERT_TRUE(
                 apoio::girarAte([&] { return largura::painelAberto(janela.get()) != nullptr; }, 20'000));
             largura::Painel* d = largura::painelAberto(janela.get());
             d->findChild<QLineEdit*>(u"agente-mcp-url"_s)->setText(u"https://pedidos.exemplo/mcp"_s);
             d->findChild<QLineEdit*>(u"agente-mcp-nome"_s)->setText(u"Pedidos"_s);
             d->findChild<QPushButton*>(u"agente-mcp-conectar"_s)->click();
         },
         [&] { return pagina->mcps().size() == 2; },
         [&] { return AvisoNoTopo::avisosVisiveis().contains(demorou); }},
    };
    for (const Caso& caso : casos) {
        // Answered just inside the deadline, then just past it.
        for (const bool aTempo : {true, false}) {
            SCOPED_TRACE(std::string(caso.nome) + (aTempo ? " a tempo" : " tarde"));
            // For the 150-second call the answer is held 148 or 210 seconds; for the 60-second
            // ones, 58 or 120.
            const qint64 espera = aTempo ? caso.prazoMs - 2'000 : caso.prazoMs + 60'000;
            const QString rota = apoio::MensagensDaConta::prefixo() + caso.caminho;
            const auto recebidos = [&] { return servidor.servidor.pedidosEm(rota).size(); };
            // `espera` is copied because it belongs to one round, while the script is kept by the
            // server. `caso` can stay a reference, as the list outlives the loop.
            servidor.servidor.roteirizar(caso.metodo, rota, [&, espera](const apoio::PedidoGravado&) {
                apoio::Roteiro r = apoio::Roteiro::json(200, caso.resposta);
                // The server receives the request at once and holds back the start of its answer,
                // so the page is left waiting as with a slow server.
                r.segurarCabecaMs = espera;
                return r;
            });
            // Counted before the page opens: the catalogue is asked as it opens.
            const qsizetype antes = recebidos();
            preparar(atendenteComAgente(), atendenteComAgente()["agentes"][0]);
            caso.iniciar();
            // The clock may move only after the request has arrived; time advanced before that
            // would not count towards the wait being measured.
            ASSERT_TRUE(apoio::girarAte([&] { return recebidos() > antes; }, 20'000));
            // The manual clock fires every timer due within a step in due order, each at its own
            // time: long stretches move in ten-second steps, the deadline's edge in half seconds.
            constexpr qint64 kPassoLongo = 10'000;
            if (aTempo) {
                avancar(espera, kPassoLongo);
                EXPECT_TRUE(apoio::girarAte(caso.chegou, 20'000)) << resultado().toStdString();
            } else {
                // Stops one second before the deadline, at 149 or 59 seconds, where neither an
                // answer nor a failure may be visible yet.
                avancar(caso.prazoMs - 1'000, kPassoLongo);
                EXPECT_FALSE(caso.chegou()) << "still waiting";
                if (caso.falhaMostrada) EXPECT_FALSE(caso.falhaMostrada());
                // Crosses the deadline by one second, to 151 or 61, and the failure must now
                // appear, although the server's answer is still held back.
                avancar(2'000, 500);
                if (caso.falhaMostrada) EXPECT_TRUE(apoio::girarAte(caso.falhaMostrada, 20'000));
                // The server's late answer is not taken.
                avancar(espera - caso.prazoMs, kPassoLongo);
                // The clock now stands at 211 or 121 seconds, one past the moment the held answer
                // was due, so it had its chance to arrive and must have been ignored.
                girar(100);
                EXPECT_FALSE(caso.chegou());
            }
            // An open dialog is closed before its page and window go; then the page is destroyed
            // before the window, as in TearDown.
            if (largura::Painel* aberto = largura::painelAberto(janela.get())) aberto->fechar();
            girar(50);
            AvisoNoTopo::esconderAvisos();
            pagina.reset();
            janela.reset();
        }
    }
}

TEST_F(EditorDoAgente, DeletingAsksFirstAndClosesThePage) {
    preparar(atendenteComAgente(), atendenteComAgente()["agentes"][0]);
    QSignalSpy fechou(pagina.get(), &AgenteEditorPage::fechou);
    achar<QPushButton>(u"agente-apagar"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return largura::painelAberto(janela.get()) != nullptr; }, 5'000));
    // Dismissed: nothing sent.
    largura::painelAberto(janela.get())->fechar();
    // Nothing is expected to happen after a dismissal, so the loop runs briefly before checking
    // that no request was made.
    girar(80);
    EXPECT_TRUE(servidor.mensagens.pedidos("DELETE", u"/atendente/agentes/ag1"_s).isEmpty());
    achar<QPushButton>(u"agente-apagar"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return largura::painelAberto(janela.get()) != nullptr; }, 5'000));
    // The button is found by its text, and only within the dialog, because the page has a delete
    // button of its own.
    QPushButton* apagar = nullptr;
    for (QPushButton* b : largura::painelAberto(janela.get())->findChildren<QPushButton*>())
        if (b->text() == u"Apagar"_s) apagar = b;
    ASSERT_TRUE(apagar);
    apagar->click();
    ASSERT_TRUE(apoio::girarAte([&] { return !fechou.isEmpty(); }, 20'000));
    // Tells whoever opened the page that the agent changed, as a save does.
    EXPECT_TRUE(fechou.first().first().toBool());
    EXPECT_EQ(servidor.mensagens.pedidos("DELETE", u"/atendente/agentes/ag1"_s).size(), 1);
}

TEST_F(EditorDoAgente, ADarkNarrowPageShowsTheTestAsAnIcon) {
    // Applied before the page is built, so its widgets are created in the dark theme; TearDown
    // puts the light one back.
    tema::aplicar(tema::Modo::escuro, 1.0);
    preparar(atendenteComAgente(), atendenteComAgente()["agentes"][0]);
    pagina->resize(480, 880);
    girar(30);
    // Both widgets share one name, and the type picks which is meant: the button with text is
    // hidden at this width and the icon takes its place.
    EXPECT_FALSE(achar<QPushButton>(u"agente-testar"_s)->isVisible());
    EXPECT_TRUE(achar<QToolButton>(u"agente-testar"_s)->isVisible());
    capturar(pagina.get(), u"agente_estreito_escuro"_s);
    // Widening the same page brings the text back, so the layout follows each resize and is not
    // settled once at opening.
    pagina->resize(900, 880);
    girar(30);
    EXPECT_TRUE(achar<QPushButton>(u"agente-testar"_s)->isVisible());
    capturar(pagina.get(), u"agente_escuro"_s);
}

} // namespace
