/*
 * Builds the Japanese explanation of a failed mail from one SmtpFailure, without changing it or
 * keeping any state. MailFailureText first tries three cases that need a text of their own: a mail
 * that may have arrived, a refused greeting name, and a sending that overran its total time.
 * Anything else gets a headline chosen by the failure's kind, then the server's replies, then
 * hints drawn from the reply code and from the port and encryption. The order matters, because an
 * early case can share its kind with a later one but needs different advice.
 */
#include "mail/SmtpFailure.h"

#include <cstdlib>

namespace {

// Ends without a particle, so the callers attach their own, such as に, と or から.
std::string Where(const SmtpFailure& f) {
    return "メールサーバー " + f.host + "（ポート " + std::to_string(f.port) + "）";
}

std::string ConnectReason(const SmtpFailure& f) {
    std::string reason;
    switch (f.connectFailure) {
    case CBlockingSocket::kRefused:
        reason = "接続を拒否されました";
        break;
    case CBlockingSocket::kNoSuchHost:
        reason = "そのホスト名が見つかりません";
        break;
    case CBlockingSocket::kConnectTimedOut:
        reason = "時間内に応答がありません";
        break;
    default:
        reason = "接続できません";
        break;
    }
    return f.detail.empty() ? reason : reason + "（" + f.detail + "）";
}

// Encryption that does not match the port shows up as silence (plain SMTP
// to a TLS port: both sides wait) or as a failed handshake (TLS to a plain
// port: the greeting is not a TLS record).
std::string PortHint(const SmtpFailure& f) {
    // Only silence counts: a server that sent some reply speaks plain SMTP, so its port is not the
    // problem. The test covers STARTTLS as well as no encryption, since both wait for a plain
    // greeting first.
    if (f.kind == SmtpFailureKind::kGreeting && f.reply.empty() &&
        f.security != SmtpSecurity::kTls) {
        if (f.port == 465)
            return "ポート 465 は SSL/TLS で接続します。暗号化を SSL/TLS にしてください。";
        return "このポートは SSL/TLS で接続するものかもしれません。暗号化を SSL/TLS "
               "にしてみてください（普通はポート 465）。";
    }
    // rfind with position 0 tests only the start of the text. A certificate problem shows that the
    // server did answer with TLS, so the port is not to blame and Headline's sentence is enough.
    if (f.kind == SmtpFailureKind::kTls && f.security == SmtpSecurity::kTls &&
        f.detail.rfind("Certificate", 0) != 0) {
        if (f.port == 587 || f.port == 25)
            return "ポート " + std::to_string(f.port) +
                   " は SSL/TLS では接続しません。暗号化を STARTTLS（ポート 587）か"
                   "なし（ポート 25）にしてください。";
        return "このポートは SSL/TLS ではないのかもしれません。暗号化を STARTTLS"
               "（普通はポート 587）にしてみてください。";
    }
    return std::string();
}

// The code is passed apart from f because MailFailureText replaces it when recipients were
// refused. An empty result means no hint.
std::string CodeHint(const SmtpFailure& f, int code) {
    switch (code) {
    case 530:
        return "サーバーは暗号化した接続を求めています。暗号化を STARTTLS にしてください"
               "（ログインが要るサーバーではユーザー名とパスワードも）。";
    case 535:
        return "ユーザー名かパスワードが違います。";
    case 552:
        return "画像がこのサーバーで送れる大きさを超えています。もっと小さい画像にしてください。";
    case 550:
    case 553:
    case 554:
        if (f.kind == SmtpFailureKind::kSenderRefused)
            return "送信者のアドレスが、このサーバーで使えるもの（ログインするならそのユーザーの"
                   "アドレス）か確かめてください。";
        return std::string();
    default:
        return std::string();
    }
}

std::string Headline(const SmtpFailure& f) {
    switch (f.kind) {
    case SmtpFailureKind::kNone:
        return "送信できませんでした。";
    case SmtpFailureKind::kConnect:
        return Where(f) + "に接続できませんでした: " + ConnectReason(f);
    case SmtpFailureKind::kTls:
        if (f.detail.rfind("Certificate", 0) == 0)
            return Where(f) + "の証明書を確かめられないため、送信をやめました（" + f.detail +
                   "）。";
        return Where(f) + "と暗号化した接続を始められませんでした（" + f.detail + "）。";
    case SmtpFailureKind::kGreeting:
        // cause tells how the greeting failed: time ran out or the connection closed. Any other
        // value is worded as a refusal.
        if (f.cause == SmtpFailureKind::kTimedOut)
            return Where(f) + "が時間内に応答しませんでした。";
        if (f.cause == SmtpFailureKind::kClosed) return Where(f) + "が接続を切りました。";
        return Where(f) + "が送信を受け付けませんでした。";
    case SmtpFailureKind::kReply:
        // The command that got the error picks the sentence. The "." is the line that ends the
        // mail data, so its refusal concerns the whole mail; a command not listed here is named as
        // it stands.
        if (f.command == "AUTH") return "ログインできませんでした。";
        if (f.command == "HELO" || f.command == "EHLO")
            return "メールサーバーが挨拶（" + f.command + "）を受け付けませんでした。";
        if (f.command == "STARTTLS") return "メールサーバーが STARTTLS を受け付けませんでした。";
        if (f.command == "DATA") return "メールサーバーが本文の送信を受け付けませんでした。";
        if (f.command == ".") return "メールサーバーがメールを受け付けませんでした。";
        return "メールサーバーがエラーを返しました（" + f.command + "）。";
    case SmtpFailureKind::kSenderRefused:
        // 530 is about the connection, not about who sends.
        if (f.code == 530) return "メールサーバーが送信を受け付けませんでした。";
        return "送信者 <" + f.address +
               "> をメールサーバーが受け付けませんでした。メールは送信していません。";
    case SmtpFailureKind::kRecipientsRefused: {
        std::string names;
        // Two refused addresses a@x and b@x become "<a@x>、<b@x>".
        for (const RefusedAddress& r : f.refused)
            names += (names.empty() ? "<" : "、<") + r.address + ">";
        return "宛先 " + names +
               " をメールサーバーが受け付けませんでした。メールは誰にも送信していません。";
    }
    case SmtpFailureKind::kNoStartTls:
        return "メールサーバーが STARTTLS に対応していません。暗号化を SSL/TLS にするか、"
               "STARTTLS に対応したサーバーとポート（普通は 587）を使ってください。";
    case SmtpFailureKind::kNoLoginMethod:
        return "メールサーバーが PLAIN・LOGIN のどちらのログイン方式にも対応していません。";
    case SmtpFailureKind::kLoginNeedsTls:
        return "パスワードは暗号化した接続でしか送りません。暗号化を STARTTLS か SSL/TLS "
               "にしてください。";
    case SmtpFailureKind::kTimedOut:
        return "メールサーバーが時間内に応答しませんでした。";
    case SmtpFailureKind::kClosed:
        return "メールサーバーが途中で接続を切りました。";
    case SmtpFailureKind::kSocketError:
        return "メールサーバーとの通信に失敗しました。";
    case SmtpFailureKind::kReplyTooLong:
        return "メールサーバーの応答が長すぎるため、送信をやめました。";
    case SmtpFailureKind::kNotConnected:
        return "メールサーバーに接続していません。";
    case SmtpFailureKind::kNoRecipients:
        return "宛先がありません。";
    case SmtpFailureKind::kLineBreak:
        return "メールアドレスかサーバー名に改行があります。";
    case SmtpFailureKind::kTooBig:
        return "メールが " + std::to_string(f.messageBytes) +
               " バイトあり、メールサーバーが受け付ける " + std::to_string(f.sizeLimit) +
               " バイトを超えるため、送信しませんでした。もっと小さい画像にしてください。";
    }
    return "送信できませんでした。";
}

// Postfix and others refuse a bad greeting name only at MAIL or RCPT, in a
// reply that names the HELO command: that is not the address's fault.
bool BlamesGreeting(const SmtpFailure& f) {
    // Works on a copy, since the caller still quotes the reply as the server wrote it. The line
    // breaks keep the phrase from being found across the end of one reply and the start of the
    // next.
    std::string replies = f.reply;
    for (const RefusedAddress& r : f.refused)
        replies += "\n" + r.reply;
    // Lowers only A to Z, so the locale plays no part and the bytes of other characters stay as
    // they are.
    for (char& c : replies)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return replies.find("helo command rejected") != std::string::npos ||
           replies.find("ehlo command rejected") != std::string::npos;
}

// Without the server's last reply nobody knows whether it kept the mail.
bool MayHaveArrived(const SmtpFailure& f) {
    return f.afterData &&
           (f.kind == SmtpFailureKind::kTimedOut || f.kind == SmtpFailureKind::kClosed ||
            f.kind == SmtpFailureKind::kSocketError);
}

} // namespace

std::string MailFailureText(const SmtpFailure& failure) {
    // Must come before the total time check: that text says sending was given up, and a user who
    // believes it might send the mail twice.
    if (MayHaveArrived(failure))
        return "メールを送り終えましたが、" + Where(failure) + "から受け取りの返事が" +
               (failure.kind == SmtpFailureKind::kTimedOut ? "時間内に来ませんでした"
                                                           : "来ないまま接続が切れました") +
               "。メールは届くかもしれません。送り直す前に、宛先の人に届いたか確かめてください。";
    if ((failure.kind == SmtpFailureKind::kRecipientsRefused ||
         failure.kind == SmtpFailureKind::kSenderRefused) &&
        BlamesGreeting(failure)) {
        std::string text = "メールサーバーが、このコンピューターの名乗った名前（" +
                           failure.greetingName +
                           "）を受け付けませんでした。宛先や送信者の誤りではありません。";
        text += "\nサーバーの応答: " +
                (failure.refused.empty() ? failure.reply : failure.refused.front().reply);
        return text + "\nホスト名を完全なドメイン名にするか、ログインして送れるサーバー"
                      "（暗号化 STARTTLS、ポート 587）を使ってください。";
    }
    // A server that answers every step just in time is given up as a whole,
    // whatever step it was at.
    if (failure.overallSeconds > 0)
        return Where(failure) + "が " + std::to_string(failure.overallSeconds) +
               " 秒以内に送信を終えなかったため、送信をやめました。";
    std::string text = Headline(failure);
    // Refused recipients are judged by the first one's reply: atoi reads its leading digits, so
    // "550 5.1.1 unknown" gives 550, which becomes 0 below and brings no hint, while a reply
    // starting with 530 keeps its code.
    int code = failure.code;
    if (failure.kind == SmtpFailureKind::kRecipientsRefused) {
        for (const RefusedAddress& r : failure.refused)
            text += "\nサーバーの応答（<" + r.address + ">）: " + r.reply;
        // A 552 here means a full mailbox, not a big picture: only 530 has a hint.
        if (!failure.refused.empty()) code = std::atoi(failure.refused.front().reply.c_str());
        if (code != 530) code = 0;
    } else if (!failure.reply.empty()) {
        text += "\nサーバーの応答: " + failure.reply;
    }
    for (const std::string& hint : {CodeHint(failure, code), PortHint(failure)})
        if (!hint.empty()) text += "\n" + hint;
    return text;
}
