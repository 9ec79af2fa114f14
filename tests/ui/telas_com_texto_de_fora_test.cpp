// Every screen that shows text from outside the program (titles, names, sources, errors,
// model output, file names) built with a value that looks like markup and names a picture:
// the person sees the value as written, and Qt never reads the picture.

#include "apoio/captura.h"
#include "apoio/texto_de_fora.h"
#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/servicos.h"
#include "core/mcp/estado_mcp.h"
#include "core/mcp/mcp.h"
#include "core/registros/presets.h"
#include "core/tarefas/tarefas.h"
#include "sinapses/sinapses_estado.h"
#include "ui/arquivos/visualizador_de_imagens.h"
#include "ui/arquivos/visualizador_doc.h"
#include "ui/arquivos/visualizador_midia.h"
#include "ui/base/aviso_flutuante.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/contexto_conversa.h"
#include "ui/base/faixa_do_topo.h"
#include "ui/base/menu_com_secoes.h"
#include "ui/base/rotulo_limitado.h"
#include "ui/base/tema.h"
#include "ui/chat/dialogo_pergunta.h"
#include "ui/chat/folha_do_modelo.h"
#include "ui/chat/mcp_conversa.h"
#include "ui/chat/mencoes_compositor.h"
#include "ui/chat/pastilhas_compositor.h"
#include "ui/chat/sanfona_de_acoes.h"
#include "ui/conta/cartao_provedor.h"
#include "ui/conta/seletor_de_provedor.h"
#include "ui/filas/painel_da_fila.h"
#include "ui/mensagem/bloco_de_codigo.h"
#include "ui/mensagem/citacoes.h"
#include "ui/mensagem/links_da_conversa.h"
#include "ui/mensagem/message_view.h"
#include "ui/mensagem/midias_da_mensagem.h"
#include "ui/mensagem/previa_flutuante.h"
#include "ui/navegacao/conversation_header.h"
#include "ui/navegacao/ficha_da_pasta.h"
#include "ui/navegacao/linhas_da_gaveta.h"
#include "ui/navegacao/menu_arquivo_desktop.h"
#include "ui/sinapses/boas_vindas_da_sinapse.h"
#include "ui/tarefas/painel_recursos_tarefa.h"
#include "ui/tarefas/tarefas_longas_central.h"
#include "ui/tarefas/tarefas_longas_page.h"
#include "ui/tarefas/tarefas_paralelas_painel.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>
#include <memory>

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

// A screen built with the outside value `v` inside `janela`; answers the screen.
using Construtor = std::function<QWidget*(const QString& v, QWidget* janela)>;

// One row of the table the test walks. nome goes into the failure trace and, with its punctuation
// replaced, into the capture's name, so two rows need names that still differ after that.
// construir runs once for each theme, so it must bear being called twice.
struct Tela {
    const char* nome;
    Construtor construir;
};

// Fills the source by position, so the order of WebSource's fields matters here. The address stays
// a fixed, well-formed link, and the outside value goes into four of the other fields, so one
// source tries them together.
WebSource fonteDe(const QString& v) {
    return WebSource{v, u"https://fonte.example/artigo"_s, v, v, {}, v};
}

// Builds a part that arrives with a name rather than a body. nome is written twice, as the name
// and as motivo, so the value is there whichever of the two a screen draws. The caller's type
// picks the case: arquivo_remoto for an answer's file, documento for the composer's chip.
ContentPart parte(const QString& tipo, const QString& texto, const QString& nome) {
    ContentPart::Campos c;
    c.type = tipo;
    c.text = texto;
    c.nome = nome;
    c.motivo = nome;
    c.storage = u"remoto"_s;
    return ContentPart(c);
}

// A fixture with the central state, for the screens that read it.
class TelasComTextoDeFora : public TurnoDoDono {
protected:
    // The base state comes up first, then a fixed theme and scale, so a test starts from the same
    // look whatever ran before it. The test below applies its own theme again on each pass.
    void SetUp() override {
        TurnoDoDono::SetUp();
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    // The order matters: notices are hidden first, then the deletions Qt had put off are carried
    // out, and only then does the base take the state down. Widgets waiting for deletion may hold
    // references to that state, so they have to go while it still exists.
    void TearDown() override {
        AvisoNoTopo::esconderAvisos();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TurnoDoDono::TearDown();
    }
};

} // namespace

// Builds each screen of the table in the light and then the dark theme, each in a fresh window,
// and checks two things after it is drawn: a text on it holds the start of the value, and the
// watched picture was not read. The checks are EXPECTs, so one failing screen does not stop the
// rest.
TEST_F(TelasComTextoDeFora, ShowTheValueAsWrittenAndNeverReadThePictureItNames) {
    apoio::ImagemVigiada imagem;
    const QString v = imagem.valor();
    // The rows hold functions, not widgets: nothing is built until the loop calls construir, after
    // the theme is set. The v inside each lambda is its own parameter, which hides the outer v, so
    // the value needs no capture.
    const QList<Tela> telas = {
        {"header of the open conversation",
         [](const QString& v, QWidget* j) -> QWidget* {
             return new ConversationHeader(
                 ConversationHeader::Dados{44, false,
                                           Conversation(u"c1"_s, v, u"p1"_s, u"m"_s, 1, 1, u"eu"_s)},
                 j);
         }},
        {"conversation row of the list",
         [](const QString& v, QWidget* j) -> QWidget* {
             return new LinhaDaConversa(
                 DadosDaLinha{.id = u"c1"_s, .titulo = v, .quando = u"agora"_s, .origem = v}, j);
         }},
        {"folder header of the list",
         [](const QString& v, QWidget* j) -> QWidget* {
             // The value goes into title, subtitle and host label at once, and the folder, ssh and
             // other-device marks are set together with one running item, so a single header
             // carries all these states.
             DadosDoCabecalho d;
             d.chave = u"p"_s;
             d.titulo = v;
             d.subtitulo = v;
             d.ehPasta = true;
             d.ssh = true;
             d.rotuloDoHost = v;
             d.deOutroAparelho = true;
             d.resumo.rodando = 1;
             return new CabecalhoDoGrupo(d, j);
         }},
        {"folder place card",
         [](const QString& v, QWidget* j) -> QWidget* {
             return new FichaDaPasta(FatosDaFicha{.pasta = v}, j);
         }},
        {"citation chip, its hover card and a source card",
         [](const QString& v, QWidget* j) -> QWidget* {
             // The chip and the source card sit in the layout. The hover card is only a child of
             // w, and no pointer moves in this test to bring it up, so it is shown by hand.
             auto* w = new QWidget(j);
             auto* c = new QVBoxLayout(w);
             c->addWidget(new CitacaoFonteInline(fonteDe(v), 1, 2));
             c->addWidget(new CartaoFonte(fonteDe(v), 1, 260, false));
             auto* cartao = new CartaoDaCitacao(fonteDe(v), 1, 2, w);
             cartao->show();
             return w;
         }},
        {"prompt bubble",
         [](const QString& v, QWidget* j) -> QWidget* {
             auto* m = new MessageView(j);
             EntradasDaMensagem e;
             e.mensagem = Message(u"m1"_s, u"c1"_s, u"user"_s, {ContentPart::text(v)}, 1, 1);
             m->definir(e, {});
             return m;
         }},
        {"answer header, failure, model and ready files",
         [](const QString& v, QWidget* j) -> QWidget* {
             auto* m = new MessageView(j);
             // The value reaches this answer by several roads: the file part's text and name, the
             // message's model and error, and the context's model label and screen error. The
             // failed status goes with the error texts.
             Message r(u"m2"_s, u"c1"_s, u"assistant"_s, {parte(u"arquivo_remoto"_s, v, v)}, 1, 1);
             r.status = u"failed"_s;
             r.model = v;
             r.error = v;
             EntradasDaMensagem e;
             e.mensagem = r;
             m->definir(e, ContextoDaMensagem{.rotuloDoModelo = v, .erroParaTela = v, .souAdmin = true});
             return m;
         }},
        {"mention chips of a prompt",
         [](const QString& v, QWidget* j) -> QWidget* {
             // The mention travels as JSON inside a metadata part. The serializer escapes quotes
             // and the like in the value; pasting it into a JSON string by hand would break the
             // JSON as soon as the value held a quote.
             const QString rotulo = QString::fromStdString(json::compacto(Json{{"rotulo", json::utf8(v)}}));
             return new FichasDeMencoesDaMensagem({ContentPart::metadado(rotulo, u"mencao"_s)}, j);
         }},
        {"label cut to lines",
         [](const QString& v, QWidget* j) -> QWidget* { return new RotuloLimitado(v, 2, j); }},
        {"shared labels and the status boxes built on them",
         [](const QString& v, QWidget* j) -> QWidget* { return componentes::rotulo(v, "secundario", j); }},
        {"MCP chooser",
         [this](const QString& v, QWidget* j) -> QWidget* {
             // The chooser is given no list of servers, so the server is registered with the
             // service before the chooser is built. Only its name carries the value; the slug and
             // address stay well formed.
             ServidorMcp s;
             s.nome = v;
             s.slugGravado = u"s1"_s;
             s.url = u"https://mcp.example.test/s1"_s;
             servicos::mcp().registrar(s);
             auto* seletor = new SeletorMcp(j, std::nullopt, false, estado().ajustes(), estado().conversaAberta(), estado().sincronia(), j);
             girar();
             return seletor;
         }},
        {"model sheet",
         [this](const QString& v, QWidget* j) -> QWidget* {
             // The sheet takes the provider store, not a profile, so the profile is put in the
             // store first. The value stands both as the provider's name and as its single model.
             ProviderProfile p = perfil(u"p1"_s, v);
             p.name = v;
             p.models = {v};
             estado().provedores().definirProvedores({p});
             auto* folha = new FolhaDoModelo({}, std::nullopt, std::nullopt, estado().provedores(), estado().ajustes(), estado().conversaAberta(), estado().sessaoDaConta(), j);
             girar();
             return folha;
         }},
        {"mention chips of the composer",
         [](const QString& v, QWidget* j) -> QWidget* {
             // The chips draw what the composer entry holds, so the mention is added before they
             // are built. The entry is also a child of the window but is not the screen returned,
             // so its own text does not count in the check.
             auto* entrada = new EntradaComMencoes(j);
             entrada->adicionar(MencaoPrompt{TipoMencao::arquivo, v, v, v, {}, {}});
             return new ChipsDeMencoes(entrada, j);
         }},
        {"composer pill and document chip",
         [](const QString& v, QWidget* j) -> QWidget* {
             auto* w = new QWidget(j);
             auto* c = new QVBoxLayout(w);
             c->addWidget(new PastilhaDoCompositor({u"pasta"_s, Qt::blue, v, v}));
             c->addWidget(new FichaDoc(parte(u"documento"_s, QString(), v), true));
             return w;
         }},
        {"prompt queue",
         [this](const QString& v, QWidget* j) -> QWidget* {
             // The conversation is listed, then the value is queued as its prompt, then the panel
             // is opened by the conversation's id. The panel receives no text directly; it has to
             // find the queued prompt through the sending service.
             const Conversation c = conversa(u"c"_s);
             estado().lista().definirConversasParaTeste({c});
             enfileirar(c, v);
             return new PainelDaFilaDaConversa(c.id, PainelDaFilaDaConversa::Forma::pagina, estado().envio(), j);
         }},
        {"parallel tasks panel",
         [](const QString& v, QWidget* j) -> QWidget* {
             // The panel is given only the conversation id, so the task must already be in the
             // service with the same conversaId. The owner key is asked of the store instead of
             // written as a literal, so the task belongs to the current owner.
             Tarefa t;
             t.id = u"par"_s;
             t.conversaId = u"c"_s;
             t.tipo = models::TipoTarefa::agente;
             t.estado = models::EstadoTarefa::rodando;
             t.titulo = v;
             t.donoLocal = servicos::store().chaveDoDonoDasTarefas();
             t.areaParalela = true;
             t.areaGit = AreaGitParalela{u"par"_s, u"/tmp"_s, u"/tmp"_s, v, u"main"_s, QString(40, u'a')};
             t.inicio = relogio::agoraMs();
             servicos::tarefas().definirParaTeste({t});
             return new TarefasParalelasPainel(u"c"_s, false, j);
         }},
        {"mission central with its detail",
         [](const QString& v, QWidget* j) -> QWidget* {
             // Unlike the task panels, the central receives its missions as an argument, so no
             // service is filled. Request, model, executor, next step, plan and failure reason all
             // hold the value, covering the list and the detail.
             MissaoLonga m;
             m.id = u"m1"_s;
             m.conversaId = u"c"_s;
             m.pedido = v;
             m.modelo = v;
             m.executor = v;
             m.proximoPasso = v;
             m.estado = EstadoMissaoLonga::parada;
             m.plano = {v};
             m.falhas << FalhaDaMissao{1, v};
             auto* central = new CentralDeMissoes({m}, true, {}, {}, j);
             central->resize(1000, 600);
             return central;
         }},
        {"regression scenario card",
         [](const QString& v, QWidget* j) -> QWidget* {
             CenarioRegressaoMissao c;
             c.id = u"r1"_s;
             c.cenario = v;
             c.motivo = v;
             return new CenarioRegressaoCard(c, j);
         }},
        {"task resources panel",
         [](const QString& v, QWidget* j) -> QWidget* {
             Tarefa t;
             t.id = u"t-recursos"_s;
             t.conversaId = u"c"_s;
             t.titulo = v;
             t.donoLocal = servicos::store().chaveDoDonoDasTarefas();
             t.inicio = relogio::agoraMs();
             servicos::tarefas().definirParaTeste({t});
             return new PainelRecursosTarefa(std::nullopt, true, j);
         }},
        {"the AI's question",
         [](const QString& v, QWidget* j) -> QWidget* {
             return new DialogoPergunta(
                 PerguntaParaPessoa{v, {v}, true}, [](std::optional<QString>) {}, j);
         }},
        {"link actions dialog",
         [](const QString& v, QWidget* j) -> QWidget* {
             // The value is both the tail of the address and the link's text. Qt shows plain
             // children along with their parent but leaves child windows closed, so the dialog is
             // shown here explicitly.
             auto* d = new DialogoDoLink(QUrl(u"https://a.example/"_s + v), v, j);
             d->show();
             return d;
         }},
        {"code block's language",
         [](const QString& v, QWidget* j) -> QWidget* { return new BlocoDeCodigo(v, u"x = 1"_s, false, j); }},
        {"sectioned menu",
         [](const QString& v, QWidget* j) -> QWidget* {
             SecaoDoMenu s{v, {ItemDoMenu{v, u"pasta"_s, 1, false, true, std::nullopt, v}}};
             // The card is built without a parent. Giving it one makes the window its owner, and
             // lets the loop below, which compares the parent, place it in the column.
             QWidget* cartao = menu_com_secoes::construirCartao({s}, [](QVariant) {});
             cartao->setParent(j);
             return cartao;
         }},
        {"message notice at the top",
         [](const QString& v, QWidget* j) -> QWidget* {
             // The action label comes with an action, as a label alone would describe a button
             // with nothing to do. The function is empty because the test never presses it. The
             // surface state further down pairs its label the same way.
             auto aviso = std::make_shared<FaixaDoAviso>();
             aviso->autor = v;
             aviso->onde = v;
             aviso->texto = v;
             aviso->rotuloDaAcao = v;
             aviso->aoAgir = [] {};
             return new Faixa(
                 aviso, [] {}, j);
         }},
        {"provider card",
         [](const QString& v, QWidget* j) -> QWidget* {
             ProviderProfile p;
             p.id = u"p9"_s;
             p.name = v;
             p.model = v;
             p.models = {v};
             return new CartaoDeProvedor(p, {}, estado().provedores(), estado().ajustes(), j);
         }},
        {"provider picker row",
         [](const QString& v, QWidget* j) -> QWidget* {
             // The row keeps a reference to its preset, as the picker's presets live on.
             static Preset p{};
             // The fields are written again on each call, so the second theme's pass sees the same
             // preset. Only the description carries the value; id and name stay ordinary.
             p.id = u"x"_s;
             p.name = u"Servidor"_s;
             p.description = v;
             return new LinhaDePreset(p, u"servidor"_s, j);
         }},
        {"tools card of an answer",
         [](const QString& v, QWidget* j) -> QWidget* {
             AcaoDaIa::Campos c;
             c.ferramenta = v;
             c.rotulo = v;
             c.detalhe = v;
             c.ok = true;
             return new SanfonaIntercaladaDeAcoes({AcaoDaIa(c)}, {v}, std::nullopt, j);
         }},
        {"floating error notice",
         [](const QString& v, QWidget* j) -> QWidget* {
             return new ConteudoDoAvisoView(ConteudoDoAviso{v}, j);
         }},
        {"surface state with its action",
         [](const QString& v, QWidget* j) -> QWidget* {
             EstadoDaSuperficie::Campos c;
             c.titulo = v;
             c.mensagem = v;
             c.rotuloDaAcao = v;
             c.acao = [] {};
             return new EstadoDaSuperficie(c, j);
         }},
        {"companion's welcome",
         [](const QString& v, QWidget* j) -> QWidget* {
             Zerudad s;
             s.id = u"s1"_s;
             s.nome = v;
             return new BoasVindasDaSinapse(servicos::sinapses(), s, j);
         }},
        {"link preview card",
         [](const QString& v, QWidget* j) -> QWidget* {
             return new CartaoPreviaDeLink(QUrl(u"https://site.example/pagina"_s), v, j);
         }},
        {"file menu",
         [](const QString& v, QWidget* j) -> QWidget* {
             QMenu* menu = menu_arquivo_desktop::menuArquivoDesktop(
                 j, j->mapToGlobal(QPoint(10, 10)), v, []() -> QCoro::Task<QString> { co_return QString(); });
             // Kept when it closes as the focus moves, so its texts can be read.
             menu->setAttribute(Qt::WA_DeleteOnClose, false);
             return menu;
         }},
        {"document viewer",
         [](const QString& v, QWidget* j) -> QWidget* {
             // The document is marked as not read, and the value is both its name and the reason
             // given for that.
             ContentPart::Campos c;
             c.type = u"doc"_s;
             c.nome = v;
             c.motivo = v;
             c.lido = false;
             return new VisualizadorDoc(ContentPart(c), j);
         }},
        {"image viewer's caption",
         [this](const QString& v, QWidget* j) -> QWidget* {
             visualizador_de_imagens::OpcoesDoVisualizador opcoes;
             opcoes.legendas = QStringList{v};
             return new VisualizadorDeImagens({QString()}, 0, opcoes, estado().sessaoDaConta(), estado().provedores(), j);
         }},
        {"media viewer's title",
         [this](const QString& v, QWidget* j) -> QWidget* {
             // The type is neither picture, sound nor video, so the entry asks for no decoding and
             // the title is what is being tried.
             MidiaVisualizavel m;
             m.id = u"m1"_s;
             m.nome = v;
             m.mime = u"application/zip"_s;
             return new VisualizadorDeMidia({m}, 0, {}, estado().sessaoDaConta(), j);
         }},
        {"reasoning card's model",
         [](const QString& v, QWidget* j) -> QWidget* {
             auto* cartao = new CartaoDeRaciocinio(j);
             cartao->definir({u"low"_s, u"high"_s}, u"low"_s, u"low"_s, v);
             return cartao;
         }},
        // A level a custom provider's /models names, which the card shows as its title.
        {"reasoning card's level",
         [](const QString& v, QWidget* j) -> QWidget* {
             auto* cartao = new CartaoDeRaciocinio(j);
             // The value is in the list of levels and is also passed as the level in the two
             // arguments after it, so the level named is one the list really has.
             cartao->definir({v, u"high"_s}, v, v, u"m1"_s);
             return cartao;
         }},
    };

    // The theme is applied before the screens are built, and they are built anew for each theme
    // instead of being recoloured, so colours picked in a constructor are covered too.
    for (const tema::Modo modo : {tema::Modo::claro, tema::Modo::escuro}) {
        tema::aplicar(modo, 1.0);
        for (const Tela& t : telas) {
            SCOPED_TRACE(t.nome);
            // This answer is dropped on purpose; the one that is checked is asked further down,
            // after the screen has been built and drawn.
            imagem.lida();
            auto janela = std::make_unique<QWidget>();
            janela->resize(900, 700);
            janela->setAutoFillBackground(true);
            // The background comes from the theme just applied, not from the platform's palette,
            // so the dark capture gets a dark window behind the screen. The palette is copied,
            // changed and set back because palette() gives read-only access.
            QPalette fundo = janela->palette();
            fundo.setColor(QPalette::Window, tema::atual().cores().fundo);
            janela->setPalette(fundo);
            auto* coluna = new QVBoxLayout(janela.get());
            QWidget* tela = t.construir(v, janela.get());
            // Only a plain child of the window joins the column. A dialog or menu that is a window
            // of its own keeps its own place and size, and is read through the tela pointer all
            // the same.
            if (tela->parentWidget() == janela.get() && !tela->isWindow()) coluna->addWidget(tela);
            coluna->addStretch();
            janela->show();
            // Layout and painting happen in events, and rich text may load its pictures only then.
            // Without this turn the check for a read picture would run before Qt had a reason to
            // read it.
            QApplication::processEvents();
            const QStringList vistos = apoio::textosMostrados(tela);
            // A screen may change the case (the code block's language is shown in small letters).
            EXPECT_TRUE(std::any_of(vistos.cbegin(), vistos.cend(), [](const QString& s) {
                // Looks for the start of the value inside a text instead of comparing the whole,
                // as a screen may cut a long value or put words around it. One match is enough; a
                // screen with no texts gives false and fails.
                return s.contains(apoio::ImagemVigiada::inicioMostrado(), Qt::CaseInsensitive);
            })) << vistos.join(u" | "_s).toStdString();
            EXPECT_FALSE(imagem.lida()) << "Qt read " << imagem.caminho().toStdString();
            QString nome = QString::fromLatin1(t.nome);
            // Each character that is not a letter or digit becomes an underscore, to suit a file
            // name: "code block's language" turns into "code_block_s_language", and the prefix and
            // theme are added around it.
            for (QChar& ch : nome)
                if (!ch.isLetterOrNumber()) ch = u'_';
            // Taken after the checks, which do not stop the test, so a screen that failed them
            // still leaves its picture. It must come before the window is destroyed.
            apoio::salvarCaptura(janela.get(), u"texto_de_fora_"_s + nome +
                                                   (modo == tema::Modo::escuro ? u"_escuro"_s : u"_claro"_s));
            // The window goes first, taking its child widgets along, and then the deletions Qt had
            // put off are carried out. This way nothing of one screen lives on into the next one's
            // checks. tela must not be used after this.
            janela.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}
