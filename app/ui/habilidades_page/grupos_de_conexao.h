#pragma once

// The connections tab's provider groups: the catalogue's "conexao" items folded into one group
// per provider (Google, private e-mail, databases, GitHub, WhatsApp Business, Facebook and
// Instagram, others), their order, labels and icons, and what the connect and disconnect
// flows read of the account server's answers and of the catalogue.

#include "core/base/json.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

namespace habilidades_page {

// One provider's row: built anew from the catalogue on every redraw.
struct GrupoDeConexao {
    // The first non-empty trimmed "conta" of its items.
    QString conta;
    // An item needs a connection ("tipo" "conectar") and is not connected.
    bool faltaConectar = false;
    QList<Json> itens;
    QString nome;

    bool conectado() const;
};

// "grupo" trimmed; else "Google" for "google_*", "Meta" for "whatsapp", "facebook*", "meta*";
// else "Outros".
QString provedorDe(const Json& item);
// 0 (Google*) to 6 (any other).
int ordemDoProvedor(const QString& grupo);
// The groups in rank order; equal ranks keep their first appearance.
QList<GrupoDeConexao> porProvedor(const QList<Json>& itens);
// Only these get a connect button.
bool conectavel(const QString& grupo);
// The key its status is kept under: "Google" for every Google group, else the name.
QString chaveDoStatus(const QString& grupo);
// The untranslated connect label ("Abrindo o Google..." while a flow runs) and disconnect label.
QString rotuloConectar(const QString& grupo, bool conectando);
QString rotuloDesconectar(const QString& grupo);
// What the AI loses, asked before a disconnection.
QString textoDaConfirmacao(const QString& grupo);
// The interface icon of a skill id.
QString iconeDaHabilidade(const QString& id);

// The connected WhatsApp numbers ("phone_number_id", "nome", "pista") and the Meta Pages and
// Instagram accounts ("id", "canal", "nome") of the whole catalogue.
QList<Json> numerosWhatsapp(const QList<Json>& catalogo);
QList<Json> contasMeta(const QList<Json>& catalogo);
// The picker's label of a number: "<nome or WhatsApp> · •••• <pista>".
QString rotuloDoNumero(const Json& numero);
// "Instagram" or "Messenger", " · ", the name.
QString rotuloDaContaMeta(const Json& conta);
// Some "whatsapp" (or "meta_paginas") item may take one more.
bool podeConectarMais(const QList<Json>& catalogo, const char* id);

// A poll's outcome: "success", "pending" or "error:" and a message.
QString resultadoDoEstadoSimples(const Json& resposta);
// The coexistence status; `ultimoErro` gets a pending answer's "ultimo_erro", trimmed.
QString resultadoDaCoexistencia(const Json& resposta, QString* ultimoErro);

// A port field's integer, or the default when it is none.
int portaOu(const QString& texto, int padrao);

} // namespace habilidades_page
