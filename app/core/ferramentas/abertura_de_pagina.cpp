#include "core/ferramentas/abertura_de_pagina.h"

#include "core/base/erros.h"
#include "core/base/espera_com_prazo.h"
#include "core/documentos/servidor_previa.h"
#include "core/nucleo/cerca.h"
#include "core/permissoes/permissoes.h"
#include "core/texto/idioma.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTcpSocket>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kEsperaDoServidorLocalMs = 1'500;

const QStringList& extensoesAceitas() {
    static const QStringList e = {u"html"_s, u"htm"_s,   u"xhtml"_s, u"svg"_s, u"pdf"_s,
                                  u"php"_s,  u"phtml"_s, u"md"_s,    u"txt"_s, u"json"_s,
                                  u"png"_s,  u"jpg"_s,   u"jpeg"_s,  u"gif"_s, u"webp"_s};
    return e;
}

Acao falhaDe(const Ferramenta* f, const QString& rotulo, const QString& texto, const QString& detalhe) {
    return Acao{.nome = f ? f->nome : QString(),
                .ok = false,
                .rotulo = rotulo,
                .saida = texto,
                .detalhe = detalhe.isEmpty() ? u"open_url"_s : detalhe};
}

} // namespace

bool PedidoDeAbertura::loopback() const {
    if (!url) return false;
    const QString host = url->host().toLower();
    static const QRegularExpression v4(u"^127\\.\\d+\\.\\d+\\.\\d+$"_s);
    return host == u"localhost"_s || host.endsWith(u".localhost"_s) || host == u"::1"_s ||
           host == u"[::1]"_s || v4.match(host).hasMatch();
}

namespace AberturaDePagina {

PedidoDeAbertura classificar(const QString& bruto) {
    QString t = bruto.trimmed();
    if (t.size() >= 2 &&
        ((t.startsWith(u'"') && t.endsWith(u'"')) || (t.startsWith(u'\'') && t.endsWith(u'\''))))
        t = t.mid(1, t.size() - 2).trimmed();
    if (t.startsWith(u'<') && t.endsWith(u'>')) t = t.mid(1, t.size() - 2);
    static const QRegularExpression unidadeAposBarra(u"^/[a-zA-Z]:[/\\\\]"_s);
    if (unidadeAposBarra.match(t).hasMatch()) t = t.mid(1);
    if (t.isEmpty() || t.startsWith(u"about:blank"_s, Qt::CaseInsensitive))
        return {TipoDeAbertura::vazio, {}, {}};
    if (t.startsWith(u"file:"_s, Qt::CaseInsensitive)) {
        const QUrl url(t, QUrl::StrictMode);
        if (!url.isValid() || !url.isLocalFile()) return {TipoDeAbertura::invalido, {}, {}};
        const QString caminho = url.toLocalFile();
        if (caminho.trimmed().isEmpty()) return {TipoDeAbertura::vazio, {}, {}};
        return {TipoDeAbertura::local, {}, caminho};
    }
    static const QRegularExpression unidadeWindows(u"^[a-zA-Z]:[\\\\/]"_s);
    if (unidadeWindows.match(t).hasMatch() || t.startsWith(u"\\\\\\\\"_s))
        return {TipoDeAbertura::local, {}, t};
    static const QRegularExpression semEsquemaLoopback(
        u"^(localhost|127\\.\\d+\\.\\d+\\.\\d+|\\[::1\\])(:\\d+)?(/|$)"_s,
        QRegularExpression::CaseInsensitiveOption);
    if (semEsquemaLoopback.match(t).hasMatch()) t.prepend(u"http://"_s);
    static const QRegularExpression esquema(u"^[a-zA-Z][a-zA-Z0-9+.-]*:"_s);
    if (esquema.match(t).hasMatch()) {
        const QUrl url(t, QUrl::StrictMode);
        const QString e = url.scheme().toLower();
        if (!url.isValid() || (e != u"http"_s && e != u"https"_s) || url.host().isEmpty())
            return {TipoDeAbertura::invalido, {}, {}};
        return {TipoDeAbertura::web, url, {}};
    }
    static const QRegularExpression separador(u"[/\\\\]"_s);
    const QString segmento = t.split(separador).last().toLower();
    const qsizetype ponto = segmento.lastIndexOf(u'.');
    const QString extensao = ponto < 0 ? QString() : segmento.mid(ponto + 1);
    const bool caminhoExplicito = t.startsWith(u'/') || t.startsWith(u"./"_s) || t.startsWith(u".\\"_s) ||
                                  t.startsWith(u"../"_s) || t.startsWith(u'~') || t.contains(u'\\');
    if (!caminhoExplicito && !extensoesAceitas().contains(extensao))
        return {TipoDeAbertura::invalido, {}, {}};
    return {TipoDeAbertura::local, {}, t};
}

QCoro::Task<bool> servidorLocalResponde(QUrl endereco) {
    QString host = endereco.host();
    host = host == u"localhost"_s ? u"127.0.0.1"_s : host.remove(u'[').remove(u']');
    const quint16 porta = quint16(endereco.port(endereco.scheme().toLower() == u"https"_s ? 443 : 80));
    QTcpSocket socket;
    espera_com_prazo::Gatilho gatilho;
    relogio::Temporizador prazo;
    QObject::connect(&socket, &QTcpSocket::connected, &gatilho, &espera_com_prazo::Gatilho::disparou);
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &gatilho, &espera_com_prazo::Gatilho::disparou);
    QObject::connect(&prazo, &relogio::Temporizador::disparou, &gatilho,
                     &espera_com_prazo::Gatilho::disparou);
    prazo.iniciar(kEsperaDoServidorLocalMs);
    socket.connectToHost(host, porta);
    co_await espera_com_prazo::proximo(gatilho);
    const bool respondeu = socket.state() == QAbstractSocket::ConnectedState;
    socket.abort();
    co_return respondeu;
}

QString servidorParado(const QUrl& endereco) {
    const int porta = endereco.port(endereco.scheme().toLower() == u"https"_s ? 443 : 80);
    return u"Nada está respondendo em "_s + endereco.host() + u':' + QString::number(porta) +
           u". O servidor local não está rodando (os servidores iniciados pelo Code são encerrados no fim da "
           u"resposta). Para uma página estática, abra o arquivo direto (caminho do .html) que o Lumora "
           u"serve com "
           u"segurança."_s;
}

QString arquivoInexistente(const QString& caminho) {
    return u"O arquivo "_s + caminho +
           u" não existe ainda. Nada foi aberto no navegador: crie o arquivo primeiro (ou confira o caminho) "
           u"e tente "
           u"de novo."_s;
}

QString enderecoInvalido(const QString& texto) {
    return u"Não abri o navegador: \""_s + texto +
           u"\" não é um endereço http(s) nem um arquivo do projeto."_s;
}

QString erroDaExtensao(const QString& codigo) {
    if (codigo == u"empty_url")
        return u"Não abri o navegador: o endereço veio vazio. Informe a URL (http/https) ou o caminho do "
               u"arquivo do "
               u"projeto."_s;
    if (codigo == u"invalid_url")
        return u"O navegador recusou o endereço: só http(s) pode ser aberto pela extensão."_s;
    if (codigo == u"file_access_required")
        return u"O navegador bloqueia arquivos locais (file://) para extensões e deixaria a aba em branco. O "
               u"Lumora "
               u"abre arquivos do projeto por um endereço local próprio; se quiser mesmo file://, ligue em "
               u"chrome://extensions → Lumora no navegador → Detalhes → \"Permitir acesso a URLs de arquivo\"."_s;
    if (codigo == u"file_url_use_app")
        return u"Arquivos locais são abertos pelo Lumora por um endereço local próprio, não pela extensão. "
               u"Informe o "
               u"caminho do arquivo."_s;
    if (codigo == u"blank_tab")
        return u"A página não carregou: a aba ficou em branco (about:blank) e foi fechada. Confira se o "
               u"endereço "
               u"existe e está acessível."_s;
    return codigo;
}

} // namespace AberturaDePagina

namespace AberturaNoNavegador {

QCoro::Task<Preparo> prepararAberturaNoNavegador(AnfitriaoDasFerramentas& servicos, const Ferramenta* f,
                                                 QString texto, std::optional<Projeto> dado, Zona zona) {
    const PedidoDeAbertura pedido = AberturaDePagina::classificar(texto);
    switch (pedido.tipo) {
    case TipoDeAbertura::vazio:
        co_return Preparo{
            {},
            falhaDe(f, idioma::t(u"Endereço vazio"_s),
                    u"Não abri o navegador: o endereço veio vazio. Informe a URL (http/https) ou o "
                    u"caminho do arquivo do projeto."_s,
                    u"open_url"_s),
            {}};
    case TipoDeAbertura::web: {
        const QUrl alvo = *pedido.url;
        bool aberto = !pedido.loopback();
        if (!aberto) aberto = co_await AberturaDePagina::servidorLocalResponde(alvo);
        if (aberto) co_return Preparo{{}, std::nullopt, alvo};
        const int porta = pedido.url->port(pedido.url->scheme().toLower() == u"https"_s ? 443 : 80);
        co_return Preparo{{},
                          falhaDe(f, idioma::t(u"Servidor local parado"_s),
                                  AberturaDePagina::servidorParado(*pedido.url),
                                  pedido.url->host() + u':' + QString::number(porta)),
                          {}};
    }
    case TipoDeAbertura::invalido:
        co_return Preparo{{},
                          falhaDe(f, idioma::t(u"Endereço recusado"_s),
                                  AberturaDePagina::enderecoInvalido(texto.trimmed()), u"open_url"_s),
                          {}};
    case TipoDeAbertura::local:
        break;
    }

    std::optional<Projeto> projeto = dado;
    if (!projeto && !Permissoes::naCercaDaSinapse(zona)) projeto = servicos.projetos().atual();
    if (projeto && (projeto->remoto() || projeto->naRede()))
        co_return Preparo{
            {},
            falhaDe(f, idioma::t(u"Arquivo remoto"_s),
                    u"Arquivo de projeto remoto não pode ser aberto no navegador deste aparelho. Baixe-o "
                    u"primeiro."_s,
                    pedido.caminho),
            {}};
    QString caminho;
    try {
        caminho = servicos.projetos().resolver(zona, pedido.caminho, dado, true);
    } catch (const ErroDeEstado& e) {
        co_return Preparo{
            {}, falhaDe(f, idioma::t(u"Endereço recusado"_s), e.mensagem(), pedido.caminho), {}};
    }
    if (!servicos.permissoes().dentroDaCerca(zona, caminho))
        co_return Preparo{{},
                          falhaDe(f, idioma::t(u"Fora das pastas permitidas"_s),
                                  u"Fora das pastas permitidas: "_s + caminho, caminho),
                          {}};
    if (QFileInfo(caminho).isDir()) caminho = QDir::cleanPath(caminho) + u"/index.html"_s;
    if (!QFileInfo(caminho).isFile())
        co_return Preparo{{},
                          falhaDe(f, idioma::t(u"Arquivo não existe"_s),
                                  AberturaDePagina::arquivoInexistente(caminho), caminho),
                          {}};
    const QString arquivo = QDir::cleanPath(QFileInfo(caminho).absoluteFilePath());
    QString raiz = QFileInfo(arquivo).absolutePath();
    if (projeto && !projeto->caminho.isEmpty()) {
        const QString pasta = QDir::cleanPath(QFileInfo(projeto->caminho).absoluteFilePath());
        if (nucleo::Cerca::sobEstrito(pasta, arquivo)) raiz = pasta;
    }
    try {
        const ServidorPrevia::Aberta aberta = co_await servicos.servidorPrevia().abrir(arquivo, raiz);
        co_return Preparo{arquivo, std::nullopt, aberta.url};
    } catch (const FalhaServidorPrevia& falha) {
        co_return Preparo{{},
                          falhaDe(f, idioma::t(u"Não abriu "_s) + ferramentas::_base(arquivo),
                                  servidor_previa::mensagemFalhaServidorPrevia(falha), arquivo),
                          {}};
    }
}

} // namespace AberturaNoNavegador
