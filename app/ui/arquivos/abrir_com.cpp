#include "ui/arquivos/abrir_com.h"

#include "core/documentos/previa.h"
#include "core/documentos/servidor_previa.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/projeto.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "plataforma/abrir_externo.h"
#include "ui/arquivos/previa_page.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/navegador.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace abrir_com {

namespace {

const QString kLumora = u"lumora"_s;
const QString kPadrao = u"navegadorPadrao"_s;
const QString kPasta = u"pasta"_s;
const QString kCopiar = u"copiar"_s;

std::optional<QString> projetoAtual(const Projetos& projetos) {
    if (const std::optional<Projeto> p = projetos.atual()) return p->identidadeEstavel();
    return std::nullopt;
}

// What the menu was opened for still holds: the caller is on screen, the local account and
// the current project are the ones of the start.
struct Validade {
    Validade(QWidget* contexto, const ServicosDoAbrirCom& servicos)
        : contexto(contexto), projetos(servicos.projetos), loja(servicos.loja), conta(loja.geracaoContaLocal()),
          projeto(projetoAtual(projetos)) {}
    QPointer<QWidget> contexto;
    const Projetos& projetos;
    const Store& loja;
    qint64 conta;
    std::optional<QString> projeto;
    bool operator()() const {
        return contexto && contexto->isVisible() && loja.geracaoContaLocal() == conta &&
               projetoAtual(projetos) == projeto;
    }
};

void avisar(const Validade& valido, const QString& texto) {
    if (valido()) AvisoNoTopo::avisarNoTopo(valido.contexto, idioma::t(texto));
}

} // namespace

QList<SecaoDoMenu> secoes(const QList<NavegadorInstalado>& navegadores, const QString& lembrado, bool permitirLumora,
                          bool comCaminho) {
    const auto item = [&lembrado](QString rotulo, QString icone, const QString& valor) {
        ItemDoMenu i{std::move(rotulo), std::move(icone), valor};
        i.marcado = valor == lembrado;
        i.chave = u"abrir-com-"_s + valor;
        return i;
    };
    SecaoDoMenu abrir{idioma::t(u"Abrir com"_s), {}};
    if (permitirLumora) abrir.itens << item(idioma::t(u"Navegador do Lumora"_s), u"globo"_s, kLumora);
    abrir.itens << item(idioma::t(u"Navegador padrão"_s), u"abrirFora"_s, kPadrao);
    // A browser's name comes from this computer: the menu's rows show it as plain text.
    for (const NavegadorInstalado& n : navegadores)
        abrir.itens << item(n.nome, u"globo"_s, n.id);
    QList<SecaoDoMenu> todas{abrir};
    if (comCaminho) {
        SecaoDoMenu arquivo{std::nullopt, {}};
        arquivo.itens << item(idioma::t(u"Abrir pasta"_s), u"pasta"_s, kPasta)
                      << item(idioma::t(u"Copiar caminho"_s), u"copiar"_s, kCopiar);
        // Never marked: these are not where a page opens.
        for (ItemDoMenu& i : arquivo.itens)
            i.marcado = std::nullopt;
        todas << arquivo;
    }
    return todas;
}

QCoro::Task<bool> mostrarAbrirCom(QWidget* contexto, QUrl uri, QString caminho, std::optional<QString> raizProjeto,
                                  bool permitirLumora, std::optional<QString> conteudoAtual,
                                  ServicosDoAbrirCom servicos) {
    const Validade valido(contexto, servicos);
    if (!valido()) co_return false;
    const QString esquema = uri.scheme().toLower();
    if (esquema == u"file"_s ? !uri.host().isEmpty() : esquema != u"http"_s && esquema != u"https"_s)
        co_return false;
    std::optional<QString> local;
    if (!caminho.isEmpty()) local = caminho;
    if (Previa::arquivoAusente(uri, local)) {
        AvisoNoTopo::esconderAvisos();
        avisar(valido, u"O arquivo não existe ainda"_s);
        co_return false;
    }
    const QList<NavegadorInstalado> navegadores = Previa::navegadoresInstalados();
    QList<SecaoDoMenu> menu = secoes(navegadores, servicos.loja.ultimoAbrirCom(), permitirLumora, local.has_value());
    const std::optional<QVariant> escolha = co_await menuNoControle(contexto, std::move(menu));
    if (!escolha || !valido()) co_return false;
    const QString valor = escolha->toString();
    const auto falhou = [&valido] {
        avisar(valido, u"Não consegui abrir a prévia"_s);
        return false;
    };

    if (valor == kCopiar) {
        QApplication::clipboard()->setText(caminho);
        co_return true;
    }
    if (local && !QFileInfo::exists(*local)) co_return falhou();
    if (valor == kPasta) {
        const bool pode = co_await previa_page::portaDireta(valido.contexto, Capacidade::aplicativos,
                                                            u"abrir pasta"_s, servicos.permissoes);
        if (!pode || !valido()) co_return false;
        if (!abrir_externo::abrir(QUrl::fromLocalFile(QFileInfo(*local).absolutePath()))) co_return falhou();
        co_return true;
    }
    if (valor != kLumora) {
        const bool pode = co_await previa_page::portaDireta(valido.contexto, Capacidade::aplicativos,
                                                            u"abrir navegador escolhido"_s, servicos.permissoes);
        if (!pode || !valido()) co_return false;
    }
    // A file reaches the page or browser through the preview server.
    if (uri.isLocalFile()) {
        QString arquivo = local.value_or(uri.toLocalFile());
        try {
            // Without the project's folder, only what the file's place allows is served.
            QString raiz;
            if (raizProjeto) {
                raiz = *raizProjeto;
            } else {
                const Previa::Servido servido = Previa::servidoDe(servicos.anfitriaoDaPrevia, arquivo);
                arquivo = servido.arquivo;
                raiz = servido.raiz;
            }
            const ServidorPrevia::Aberta aberta = co_await servicos.previa.abrir(arquivo, raiz, conteudoAtual);
            uri = aberta.url;
        } catch (...) {
            co_return falhou();
        }
        if (!valido()) co_return false;
    }
    if (valor == kLumora) {
        const bool pode =
            co_await previa_page::portaDireta(valido.contexto, Capacidade::navegador, u"prévia interna"_s,
                                              servicos.permissoes);
        if (!pode || !valido()) co_return false;
        co_await servicos.loja.setUltimoAbrirCom(kLumora);
        Navegador* nav = Navegador::atual();
        if (!valido() || !nav) co_return falhou();
        nav->empurrar(new PreviaPage(uri, local, QString(), nullptr, servicos.anfitriaoDaPrevia));
        co_return true;
    }
    bool abriu = false;
    if (valor == kPadrao) {
        abriu = co_await Previa::abrirUriFora(servicos.anfitriaoDaPrevia, uri, local);
    } else {
        for (const NavegadorInstalado& n : navegadores)
            if (n.id == valor) abriu = Previa::abrirCom(uri, n);
    }
    if (!valido()) co_return false;
    if (!abriu) {
        avisar(valido, u"Não consegui abrir o navegador."_s);
        co_return false;
    }
    co_await servicos.loja.setUltimoAbrirCom(valor);
    co_return true;
}

} // namespace abrir_com
